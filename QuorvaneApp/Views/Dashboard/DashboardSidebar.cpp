/*
 * Draws a row per tab, slides one highlight between the rows and keeps the helper's state in the
 * footer. A click on a row only asks the navigation for that tab; the selection changes when
 * DashboardView hears of the new tab and calls select, so it follows changes made elsewhere too.
 * From there placeHighlight either sets the highlight's geometry or starts the spring. The
 * highlight is in no layout, so event puts it back on its row when the layout moves and no spring
 * is running.
 */
#include "QuorvaneApp/Views/Dashboard/DashboardSidebar.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/State/DashboardChrome.hpp"
#include "QuorvaneApp/State/Kit/Gradient.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/StatusDot.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

namespace qvn {

// A tab's row: symbol, name and the row's full width as its hit area.
class SidebarRow final : public QAbstractButton {
public:
    SidebarRow(DashboardTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
        setCursor(Qt::PointingHandCursor);
        // Fills look_, the text and the font before the row is first measured or painted.
        setSelected(false);
    }

    void setSelected(bool selected) {
        look_ = sidebarRow(tab_, selected);
        setText(uiString(look_.title));
        setAccessibleName(text());
        setFont(uiFont(FontDesign::rounded, 12, look_.weight));
        // setText and setFont may find nothing changed, so the repaint is asked for here to cover
        // a change of colour or symbol alone.
        update();
    }

    // The padding counts above and below: a font 15 high gives a row of 15 + 14 = 29.
    QSize sizeHint() const override { return {DashboardSidebar::kWidth, QFontMetrics(font()).height() + 2 * kPadY}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor ink = toQColor(look_.colour);
        // The side margin is the highlight's inset plus the padding, 8 + 10 = 18, so the content
        // stands 10 inside the highlight's edge. The text then starts at 18 + 16 + 9 = 43.
        const QRect label = rect().marginsRemoved(QMargins(kInset + kPadX, kPadY, kInset + kPadX, kPadY));
        // QRect::center rounds down, hence the + 1: in a row 30 high the label spans 7 to 22 with
        // its centre at 14, and 14 - 8 + 1 puts the 16-pixel symbol exactly at 7.
        painter.drawPixmap(QPoint(label.left(), label.center().y() - kSymbol / 2 + 1),
                           symbolPixmap(look_.symbol, kSymbol, ink, devicePixelRatioF()));
        painter.setPen(ink);
        painter.drawText(label.adjusted(kSymbol + 9, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

public:
    static constexpr int kInset = 8;
    static constexpr int kPadX = 10;
    static constexpr int kPadY = 7;
    static constexpr int kSymbol = 16;

private:
    DashboardTab tab_;
    SidebarRowLook look_;
};

namespace {

// The selection: a soft white-to-surface fill, the sheen along its edge and
// a small shadow below.
class SidebarHighlight final : public QWidget {
public:
    explicit SidebarHighlight(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Painting is clipped to the widget, so the shape leaves 3 pixels free at the bottom; the
        // shadow, moved down by 2, ends within them.
        const QRectF shape = QRectF(rect()).adjusted(0, 0, 0, -kShadowRoom);
        const QPainterPath path = glassShape(shape, 9);
        painter.fillPath(path.translated(0, 2), toQColor(palette::black, 0.16));
        painter.fillPath(path, gradientBrush(Gradient{{palette::white, 0.10}, {palette::surface, 0.74},
                                                      GradientDirection::vertical},
                                             shape));
        painter.setPen(QPen(gradientBrush(liquidSheenGradient, shape), 1));
        // Half a pixel inwards keeps the whole 1-wide line inside the shape, and the radius
        // shrinks by the same half to stay parallel to the fill's edge.
        painter.drawPath(glassShape(shape.adjusted(0.5, 0.5, -0.5, -0.5), 8.5));
    }

public:
    static constexpr int kShadowRoom = 3;
};

// "Send feedback" and "Check for updates": a chromeless symbol and text in
// slate; the whole row takes the click.
class FooterLink final : public QAbstractButton {
public:
    FooterLink(const FooterButton& entry, QWidget* parent) : QAbstractButton(parent), symbol_(entry.symbol) {
        setText(uiString(entry.text));
        setObjectName(QString::fromStdString(entry.text.text));
        setToolTip(plainToolTip(text()));
        setAccessibleName(text());
        setFont(uiFont(FontDesign::rounded, 10));
        setCursor(Qt::PointingHandCursor);
    }

    // The footer's margins of 14 on either side leave 180 - 28 = 152 for the link.
    QSize sizeHint() const override { return {DashboardSidebar::kWidth - 28, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor ink = toQColor(palette::slate);
        painter.drawPixmap(QPoint(0, height() / 2 - kSymbol / 2), symbolPixmap(symbol_, kSymbol, ink, devicePixelRatioF()));
        painter.setPen(ink);
        painter.drawText(rect().adjusted(kSymbol + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int kSymbol = 10;
    // A view, not a copy: the characters of the symbol's name must outlive this link, not just the
    // FooterButton it came from.
    std::string_view symbol_;
};

QLabel* footerLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QColor css(Srgb colour) { return toQColor(colour); }

// A window not exposed yet has shown nothing: a tab taken as it comes on
// screen, or drawn offscreen, has no highlight to travel from.
bool onScreen(const QWidget& widget) {
    // windowHandle is null until the native window exists, so it is tested before isExposed is
    // asked.
    const QWindow* window = widget.window()->windowHandle();
    return widget.isVisible() && window && window->isExposed();
}

} // namespace

// selected_ starts from the navigation's current tab, so the select that DashboardView makes for
// that same tab while it is being built returns early.
DashboardSidebar::DashboardSidebar(DashboardActivity& dashboard, SessionControl& session, QWidget* parent)
    : QWidget(parent), dashboard_(dashboard), session_(session), selected_(dashboard.navigation().tab().value()),
      highlight_(new SidebarHighlight(this)), spring_(*this, MotionRule::lowOrReduceMotion) {
    setObjectName("sidebar");
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(brandRow());
    for (const DashboardTab tab : allCases<DashboardTab>()) {
        auto* row = new SidebarRow(tab, this);
        row->setObjectName(QString::fromUtf8(toString(tab)));
        // The tab's enum value is its index, so the values must stay below the array's size of 7;
        // a further tab needs a larger array.
        rows_[static_cast<std::size_t>(tab)] = row;
        connect(row, &QAbstractButton::clicked, this, [this, tab] { dashboard_.navigation().select(tab); });
        layout->addWidget(row);
    }
    layout->addStretch();
    layout->addWidget(footer());
    // The highlight stays at the bottom of the stack so that the rows paint their symbol and text
    // over it.
    highlight_->lower();
    // Marked directly, since select would return early for the tab already in selected_. The
    // highlight gets its place from event once the sidebar is laid out or shown.
    rows_[static_cast<std::size_t>(selected_)]->setSelected(true);
    helperWatch_ = session_.helperError().subscribe([this](const auto&) { updateFooter(); });
    sleepWatch_ = session_.helperSleepDisabled().subscribe([this](const auto&) { updateFooter(); });
    // Both watches end in the same refresh. It needs the dot and label that footer creates, so
    // footer must have run before this point.
    updateFooter();
}

QWidget* DashboardSidebar::brandRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 18, 14, 12);
    layout->setSpacing(8);
    auto* picture = new QLabel(row);
    const std::optional<MainBundle>& bundle = session_.context().mainBundle();
    // Without a bundle, or when the file can't be loaded, the pixmap is null and the moon symbol
    // below takes its place.
    const QPixmap awake = bundle ? QPixmap(QString::fromStdString((bundle->resourcesFolder() / "Pellwick" / "awake.png").string()))
                                 : QPixmap();
    if (!awake.isNull()) {
        // The picture is fitted inside 24 by 24 with its proportions kept, so one of 48 by 32
        // becomes 24 by 16; the fixed label size keeps the title in the same place.
        picture->setPixmap(awake.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        picture->setFixedSize(24, 24);
    } else {
        picture->setPixmap(symbolPixmap(symbolName("moon.zzz.fill"), 14, css(palette::amber), devicePixelRatioF()));
    }
    auto* title = footerLabel(uiString(uiKey("Quorvane")), row);
    title->setFont(uiFont(FontDesign::rounded, 14, 600));
    title->setStyleSheet(QString("color: %1").arg(css(palette::cream).name()));
    layout->addWidget(picture);
    layout->addWidget(title);
    layout->addStretch();
    return row;
}

QWidget* DashboardSidebar::footer() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(5);
    auto* helper = new QHBoxLayout;
    helper->setSpacing(7);
    helperDot_ = new StatusDot(false, box);
    helperText_ = footerLabel({}, box);
    helperText_->setObjectName("helperState");
    helperText_->setFont(uiFont(FontDesign::rounded, 10, 500));
    helper->addWidget(helperDot_);
    helper->addWidget(helperText_);
    helper->addStretch();
    layout->addLayout(helper);
    // Only the buttons are used from this look; the dot and the helper's text are set by
    // updateFooter.
    for (const FooterButton& entry : footerLook(false).buttons) {
        auto* button = new FooterLink(entry, box);
        layout->addSpacing(entry.topPadding);
        layout->addWidget(button);
        // The action is copied into the handler because the entry is gone after the loop.
        connect(button, &QAbstractButton::clicked, this, [this, action = entry.action] {
            if (action == FooterAction::sendFeedback) {
                dashboard_.showFeedback();
            } else {
                session_.context().shell().checkForUpdates();
            }
        });
    }
    return box;
}

void DashboardSidebar::updateFooter() {
    const FooterLook look = footerLook(session_.helperReady());
    helperDot_->setActive(look.dotActive);
    helperText_->setText(uiString(look.helperText));
    helperText_->setStyleSheet(QString("color: %1").arg(css(look.helperColour).name()));
}

void DashboardSidebar::select(DashboardTab tab) {
    if (tab == selected_) return;
    rows_[static_cast<std::size_t>(selected_)]->setSelected(false);
    rows_[static_cast<std::size_t>(tab)]->setSelected(true);
    // Must be set before placeHighlight, which takes its target from selected_.
    selected_ = tab;
    placeHighlight();
}

QRect DashboardSidebar::highlightGeometry() const { return highlight_->geometry(); }

QRect DashboardSidebar::rowHighlight(DashboardTab tab) const {
    const QRect row = rows_[static_cast<std::size_t>(tab)]->geometry();
    // A row 180 wide and 29 high gives a highlight at x 8, 164 wide and 32 high; the extra 3 at
    // the bottom are the shadow's room.
    return row.adjusted(SidebarRow::kInset, 0, -SidebarRow::kInset, SidebarHighlight::kShadowRoom);
}

void DashboardSidebar::placeHighlight() {
    const QRect target = rowHighlight(selected_);
    if (!onScreen(*this)) {
        highlight_->setGeometry(target);
        return;
    }
    // The start is where the highlight is now, so a selection made in mid-travel carries on from
    // there instead of jumping back to a row.
    const QRect from = highlight_->geometry();
    spring_.start(liquidSpring, [this, from, target](double position) {
        // Only the top is interpolated; the left edge and size are the target's from the first
        // step. Going from 60 to 130, a position of 0.5 gives 60 + 35 = 95.
        const int top = from.top() + static_cast<int>(std::lround((target.top() - from.top()) * position));
        highlight_->setGeometry(QRect(QPoint(target.left(), top), target.size()));
    });
}

// The rows move whenever the layout does: the highlight follows at once.
bool DashboardSidebar::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    const QEvent::Type type = event->type();
    // While the spring runs it sets the geometry itself, and placing the highlight here would make
    // it jump to its end and back.
    if ((type == QEvent::Resize || type == QEvent::LayoutRequest || type == QEvent::Show) && !spring_.running()) {
        highlight_->setGeometry(rowHighlight(selected_));
    }
    return handled;
}

} // namespace qvn
