/*
 * Reads files, images and text from the system clipboard and writes plain text to it. Each reader
 * fetches the clipboard's current data anew and returns an empty result when the wanted kind is
 * absent. Both image readers go through pngBytes, so their results are PNG whatever the source
 * format was.
 */
#include "QuorvaneApp/Desktop/QtPasteboard.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace qvn {
namespace {

// The clipboard owns the returned object and may replace it once the event loop runs, so use it at
// once and don't keep it. The pointer can be null.
const QMimeData* clipboardData() { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); }

std::optional<std::string> pngBytes(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
    return bytes.toStdString();
}

} // namespace

std::vector<std::string> QtPasteboard::fileURLPaths() const {
    const QMimeData* data = clipboardData();
    if (!data) return {};
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls()) {
        // Web addresses and other non-local URLs are dropped; the remaining paths keep the
        // clipboard's order.
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

// Qt offers at most one image object.
std::vector<std::string> QtPasteboard::imageObjects() const {
    const QMimeData* data = clipboardData();
    if (!data || !data->hasImage()) return {};
    // If the data doesn't convert to a QImage, the cast gives a null image, which pngBytes turns
    // into no result.
    const auto png = pngBytes(qvariant_cast<QImage>(data->imageData()));
    if (!png) return {};
    return {*png};
}

// The first of the two types the clipboard has decides, as it is.
std::optional<std::string> QtPasteboard::imageData() const {
    const QMimeData* data = clipboardData();
    if (!data) return std::nullopt;
    for (const char* type : {"image/png", "image/tiff"}) {
        if (!data->hasFormat(type)) continue;
        QImage image;
        // A PNG entry that fails to decode ends the search, even if a TIFF entry is there as well.
        if (!image.loadFromData(data->data(type))) return std::nullopt;
        return pngBytes(image);
    }
    return std::nullopt;
}

std::optional<std::string> QtPasteboard::plainText() const {
    const QMimeData* data = clipboardData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
}

// Setting replaces the whole content; it took when the clipboard now reads
// back as the text.
bool QtPasteboard::replaceWithPlainText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString wanted = QString::fromStdString(text);
    clipboard->setText(wanted, QClipboard::Clipboard);
    // Compared with the converted QString, not the original bytes, so a change made by the UTF-8
    // conversion doesn't count as a failure.
    return clipboard->text(QClipboard::Clipboard) == wanted;
}

} // namespace qvn
