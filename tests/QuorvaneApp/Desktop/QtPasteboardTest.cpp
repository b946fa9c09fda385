// The clipboard hand-off over Qt's own clipboard (in process on the offscreen
// platform), with real files and images in the test's home folder.

#include "QuorvaneApp/Desktop/QtPasteboard.hpp"
#include "QuorvaneApp/State/Files/ClipboardPaths.hpp"
#include "support/PlatformFixture.hpp"
#include "support/TextFile.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace qvn {
namespace {

namespace fs = std::filesystem;

QImage picture() {
    // Width and height differ, so swapped dimensions would show up in the size check.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class QtPasteboardTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The clipboard belongs to the whole process, so content from an earlier test would
        // otherwise still be there.
        QGuiApplication::clipboard()->clear();
    }

    // The clipboard takes ownership of the data, which is why the tests create it with new and
    // never delete it.
    void put(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }

    // The file is really written, because paths found in text count only if they exist.
    std::string file(const std::string& name) const {
        testing::writeTextFile(home() / name, name);
        return (home() / name).string();
    }

    fs::path imageFolder() const { return home() / "Library/Caches/com.velqor.quorvane-app/Clipboard"; }

    QtPasteboard pasteboard;
};

TEST_F(QtPasteboardTest, LocalFileUrlsComeBackAsPathsAndOtherUrlsAreLeftOut) {
    const std::string a = file("a.txt");
    const std::string b = file("b c.txt");
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl("https://example.invalid/x"),
                   QUrl::fromLocalFile(QString::fromStdString(b))});
    data->setText("ignored");
    data->setImageData(picture());
    put(data);
    // URLs win: neither the text nor the image offered beside them adds anything.
    EXPECT_EQ(readClipboardPaths(pasteboard), (ClipboardPaths{{a, b}, {}, {}}));
    // The folder may exist but must hold nothing. Testing for existence first keeps is_empty from
    // throwing on a missing path.
    EXPECT_FALSE(fs::exists(imageFolder()) && !fs::is_empty(imageFolder()));
}

TEST_F(QtPasteboardTest, AnImageObjectOrPngDataIsSavedAsAPngFile) {
    auto* object = new QMimeData;
    object->setImageData(picture());
    // The text names an existing file, yet the image takes precedence and textPaths stays empty.
    object->setText(QString::fromStdString(file("a.txt")));
    auto* pngOnly = new QMimeData;
    pngOnly->setData("image/png", encoded(picture(), "PNG"));
    for (QMimeData* data : {object, pngOnly}) {
        put(data);
        const ClipboardPaths found = readClipboardPaths(pasteboard);
        ASSERT_EQ(found.images.size(), 1u);
        EXPECT_TRUE(found.files.empty() && found.textPaths.empty());
        EXPECT_EQ(fs::path(found.images[0]).parent_path(), imageFolder());
        // Naming the format makes Qt decode the file as PNG, so this also checks what was written
        // and not just the path.
        QImage saved(QString::fromStdString(found.images[0]), "PNG");
        EXPECT_EQ(saved.size(), QSize(3, 2));
        EXPECT_EQ(saved.pixelColor(1, 1), QColor(Qt::red));
    }

    auto* broken = new QMimeData;
    broken->setData("image/png", "not a picture");
    put(broken);
    // Bytes that cannot be decoded give an empty result, the same as an empty clipboard.
    EXPECT_EQ(readClipboardPaths(pasteboard), ClipboardPaths{});
}

TEST_F(QtPasteboardTest, TextGivesExistingPathsAndCopyReplacesTheContentWithLines) {
    const std::string a = file("a.txt");
    const std::string b = file("b.txt");
    auto* data = new QMimeData;
    data->setText(QString::fromStdString("  " + b + "\n/nowhere\n'" + a + "'\n"));
    put(data);
    // Each line is trimmed and stripped of its quotes, /nowhere is dropped because it does not
    // exist, and the order of the text is kept: b before a.
    EXPECT_EQ(readClipboardPaths(pasteboard), (ClipboardPaths{{}, {}, {b, a}}));

    auto* withFiles = new QMimeData;
    withFiles->setUrls({QUrl::fromLocalFile(QString::fromStdString(a))});
    put(withFiles);
    EXPECT_TRUE(copyPathsToClipboard(pasteboard, {a, " ", b}));
    // The blank entry is skipped, and the line break stands only between paths, not after the
    // last.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), a + "\n" + b);
    // The earlier URLs must be gone, since a later read would prefer them to the copied text.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());
}

} // namespace
} // namespace qvn
