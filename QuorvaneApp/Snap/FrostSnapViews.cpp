#include "QuorvaneApp/Snap/FrostSnapViews.hpp"

#include "QuorvaneApp/Views/Frost/FrostIceView.hpp"
#include "QuorvaneApp/Views/Frost/FrostPillPanel.hpp"
#include "QuorvaneApp/Snap/SnapScene.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QVNCore/Services/FrostGeometry.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>

namespace qvn {
namespace {

// The margin around the painted window. The backdrop paints from this point and the ice and the
// pill are placed from it, so a change moves them together.
constexpr QPoint kCoveredOrigin{24, 24};

// A plain light window with a title bar and lines of text, so what the ice
// lets through, and where it is cut away, can be seen.
class CoveredWindowBackdrop final : public QWidget {
public:
    CoveredWindowBackdrop(QSize covered) : covered_(covered) { setAutoFillBackground(true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), toQColor(palette::background));
        const QRectF window(kCoveredOrigin, covered_);
        QLinearGradient body(window.topLeft(), window.bottomRight());
        body.setColorAt(0, QColor(236, 240, 246));
        body.setColorAt(1, QColor(206, 216, 230));
        painter.setPen(Qt::NoPen);
        painter.setBrush(body);
        painter.drawRoundedRect(window, 9, 9);
        painter.setBrush(QColor(188, 198, 214));
        painter.drawRect(QRectF(window.x(), window.y() + 28, window.width(), 1));
        const QColor dots[] = {QColor(236, 106, 94), QColor(244, 191, 79), QColor(97, 197, 84)};
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(dots[i]);
            painter.drawEllipse(QPointF(window.x() + 16 + 20 * i, window.y() + 14), 6, 6);
        }
        painter.setBrush(QColor(120, 134, 156));
        // Text lines start 48 below the window's top and repeat every 22 while a line still fits.
        // A window 420 high gets 17 of them, at offsets 48 to 400.
        for (double y = window.y() + 48; y + 10 < window.bottom(); y += 22) {
            // The sine varies the length between 45% and 85% of the width, before the margin of 40
            // comes off. It depends only on y, so the same size always gives the same picture.
            const double length = window.width() * (0.45 + 0.4 * std::abs(std::sin(y)));
            painter.drawRoundedRect(QRectF(window.x() + 20, y, length - 40, 8), 4, 4);
        }
    }

private:
    QSize covered_;
};

// Text callers name std::string explicitly, because a literal fallback would otherwise make T a
// const char pointer.
template <class T>
T member(const nlohmann::json& viewState, const char* key, T fallback) {
    return viewState.contains(key) ? viewState[key].get<T>() : fallback;
}

FrostEffect effectOf(const nlohmann::json& viewState) {
    const std::string text = member<std::string>(viewState, "effect", "frost");
    const std::optional<FrostEffect> effect = parseEnum<FrostEffect>(text);
    if (!effect) throw FixtureError("\"view.effect\" must be off, frost, edge or glass");
    return *effect;
}

QSize sizeOf(const nlohmann::json& viewState) {
    const std::optional<QSize> size = parseSnapSize(member<std::string>(viewState, "size", "640x420"));
    if (!size) throw FixtureError("\"view.size\" must be WxH");
    return *size;
}

std::vector<Rect> visibleRectsOf(const nlohmann::json& viewState, QSize size) {
    // Leaving the key out means the whole window is visible, while an empty list means that no
    // part is.
    if (!viewState.contains("visibleRects")) return {Rect{0, 0, double(size.width()), double(size.height())}};
    std::vector<Rect> rects;
    for (const nlohmann::json& rect : viewState["visibleRects"]) {
        if (!rect.is_array() || rect.size() != 4 || !std::all_of(rect.begin(), rect.end(), [](const auto& n) {
                return n.is_number();
            })) {
            throw FixtureError("each of \"view.visibleRects\" must be [x, y, width, height]");
        }
        rects.push_back({rect[0].get<double>(), rect[1].get<double>(), rect[2].get<double>(), rect[3].get<double>()});
    }
    return rects;
}

// Where the overlay puts the pill: under the largest visible part.
IcePoint pillCentre(const std::vector<Rect>& rects, QSize size) {
    // With nothing visible there is no part to place the pill under, and front() must not be
    // called on an empty list.
    if (rects.empty()) return {0, 0};
    Rect largest = rects.front();
    for (const Rect& rect : rects) {
        // Compares areas: 200 x 400 = 80000 beats 300 x 200 = 60000. The strict comparison keeps
        // the earlier one when two are equal.
        if (rect.width * rect.height > largest.width * largest.height) largest = rect;
    }
    // The last rectangle is the whole covered window, in the same window-relative coordinates as
    // the visible parts.
    const Rect pill = FrostGeometry::pillFrame(largest, {kPillWidth, kPillHeight},
                                               Rect{0, 0, double(size.width()), double(size.height())});
    return {pill.midX(), pill.y + pill.height / 2};
}

} // namespace

std::map<std::string, FixtureKind> iceSnapKeys() {
    return {{"effect", FixtureKind::text},
            {"size", FixtureKind::text},
            {"visibleRects", FixtureKind::array},
            {"hintWanted", FixtureKind::boolean},
            {"meltProgress", FixtureKind::number}};
}

// The order matters: geometry, visible parts and hint are set before the ice appears, and a melt
// starts only on ice that has appeared. Appearing without animation puts the ice at rest straight
// away.
QWidget* makeIceSnap(const nlohmann::json& viewState) {
    const QSize size = sizeOf(viewState);
    const std::vector<Rect> rects = visibleRectsOf(viewState, size);
    auto* backdrop = new CoveredWindowBackdrop(size);
    // Pictures come from the offscreen platform, which composites.
    auto* ice = new FrostIceView(effectOf(viewState), true, backdrop);
    ice->setGeometry(QRect(kCoveredOrigin, size));
    ice->setVisibleRects(rects);
    ice->setHintWanted(member(viewState, "hintWanted", false));
    ice->appear(FrostAnimation::none);
    // Tests for the key instead of using a default, because 0 is a real value: it starts the melt
    // and holds it at its beginning.
    if (viewState.contains("meltProgress")) {
        ice->melt(pillCentre(rects, size), {});
        ice->holdMelt(viewState["meltProgress"].get<double>());
    }
    return backdrop;
}

std::map<std::string, FixtureKind> pillSnapKeys() { return {{"hovered", FixtureKind::boolean}}; }

QWidget* makePillSnap(const nlohmann::json& viewState) {
    auto* backdrop = new CoveredWindowBackdrop(QSize(240, 120));
    auto* button = new FrostUnfreezeButton(backdrop);
    // The pill's top left lands at (24 + 45, 24 + 42) = (69, 66) in the backdrop. Its size
    // constants are cut to whole pixels.
    button->setGeometry(QRect(kCoveredOrigin + QPoint(45, 42), QSize(int(kPillWidth), int(kPillHeight))));
    if (member(viewState, "hovered", false)) {
        // No real pointer is involved, so an enter event is delivered by hand. sendEvent() handles
        // it before returning and does not take ownership, so it can live on the stack.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(button, &enter);
    }
    return backdrop;
}

} // namespace qvn
