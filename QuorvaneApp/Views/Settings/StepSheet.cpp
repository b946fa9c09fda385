/*
 * Provides the common frame for sheets that move through steps, along with the labels, rules,
 * symbol tile and dots it is made of. The StepSheet constructor stacks the bands; its owner fills
 * body(), connects the buttons and calls showStep whenever the step changes. The frame stores no
 * step of its own and shows whatever sequence it is handed. The dots animate by keeping the widths
 * they start from and a progress towards the new ones, and painting works out the widths in
 * between.
 */
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/State/Settings/TourModel.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace qvn {
namespace {

constexpr double kDotHeight = 6;
// As wide as it is high, so a dot that is not current is drawn as a circle.
constexpr double kDotNarrow = 6;
constexpr double kDotWide = 18;
constexpr double kDotSpacing = 5;

// QColor::name() gives the form #rrggbb, as in #ff0000 for full red, and carries no opacity.
QString colourCss(Srgb colour) { return toQColor(colour).name(); }

// Without auto-fill a child widget would leave its parent's background showing. Only the Window
// role of the copied palette changes; the other roles stay as they were.
void fill(QWidget& widget, Srgb colour) {
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, toQColor(colour));
    widget.setPalette(palette);
}

} // namespace

QWidget* sheetRule(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    fill(*line, palette::border);
    return line;
}

QLabel* sheetLabel(const QString& text, double points, int weight, Srgb colour, bool wraps, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Keeps text that contains angle brackets from being read as markup. A caller that wants rich
    // text switches the format afterwards.
    label->setTextFormat(Qt::PlainText);
    label->setFont(uiFont(FontDesign::rounded, points, weight));
    label->setStyleSheet(QString("color: %1").arg(colourCss(colour)));
    label->setWordWrap(wraps);
    return label;
}

// The label has no parent yet; it gets one when it is added to a widget's layout.
QLabel* sheetLabel(const UIText& text, double points, int weight, Srgb colour, bool wraps) {
    return sheetLabel(uiString(text), points, weight, colour, wraps);
}

// Both this constructor and setSymbol keep a view of the symbol's name, not a copy, so the
// characters must stay alive as long as the tile may paint them.
SymbolTile::SymbolTile(std::string_view symbol, int side, int symbolPoints, double cornerRadius, double fillOpacity,
                       QWidget* parent)
    : QWidget(parent), symbol_(symbol), symbolPoints_(symbolPoints), cornerRadius_(cornerRadius),
      fillOpacity_(fillOpacity) {
    setFixedSize(side, side);
}

void SymbolTile::setSymbol(std::string_view symbol) {
    symbol_ = symbol;
    update();
}

void SymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(glassShape(QRectF(rect()), cornerRadius_), toQColor(palette::amber, fillOpacity_));
    const QPixmap picture = symbolPixmap(symbol_, symbolPoints_, toQColor(palette::amber), devicePixelRatioF());
    // Centres a square of symbolPoints_ in whole pixels: a side of 40 with 22 points leaves 9 on
    // each side, while 19 points leave 10 before and 11 after.
    const QPoint corner((width() - symbolPoints_) / 2, (height() - symbolPoints_) / 2);
    painter.drawPixmap(corner, picture);
}

// No dot is current at first, and a progress of 1 draws them all narrow. The size is fixed from
// the count, so dots_ has to be filled before sizeHint reads it.
StepDots::StepDots(std::size_t count, QWidget* parent)
    : QWidget(parent), dots_(count, false), from_(count, kDotNarrow),
      animation_(*this, kTourPageChange, QEasingCurve::OutCubic, MotionRule::lowMotion, [this](double progress) {
          progress_ = progress;
          update();
      }) {
    setFixedSize(sizeHint());
}

// The list must have as many entries as the constructor's count: widths() indexes from_ by the new
// list, and the widget's size was fixed for that count.
void StepDots::setDots(const std::vector<bool>& dots, bool animated) {
    // Read before dots_ and progress_ change, because widths() is computed from both. A change in
    // mid-animation thus goes on from what is on screen: a dot that has grown to 12 shrinks from
    // 12, not from 18.
    from_ = widths();
    dots_ = dots;
    animation_.stop();
    // At 1 the widths are the targets themselves, which is the final state when no animation is
    // asked for.
    progress_ = 1;
    if (animated) animation_.start(0, 1);
    update();
}

bool StepDots::animating() const { return animation_.running(); }

std::vector<double> StepDots::widths() const {
    std::vector<double> widths;
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        const double target = dots_[i] ? kDotWide : kDotNarrow;
        // Linear between start and target: from 6 to 18, a progress of 0.5 gives 12.
        widths.push_back(from_[i] + (target - from_[i]) * progress_);
    }
    return widths;
}

// Room for one wide dot and the rest narrow: three steps need 18 + 2 × (6 + 5) = 40.
QSize StepDots::sizeHint() const {
    const double count = static_cast<double>(dots_.size());
    return QSize(static_cast<int>(kDotWide + (count - 1) * (kDotNarrow + kDotSpacing)), static_cast<int>(kDotHeight));
}

void StepDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<double> drawn = widths();
    double x = (width() - (sizeHint().width())) / 2.0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const QRectF capsule(x, (height() - kDotHeight) / 2, drawn[i], kDotHeight);
        // The colour switches at once with the new step; only the width eases.
        painter.fillPath(glassShape(capsule, kCapsule), toQColor(dots_[i] ? palette::amber : palette::border));
        // Each dot starts where the one before it ends at its drawn width, so the row shifts as
        // widths change and the gaps stay equal.
        x += drawn[i] + kDotSpacing;
    }
}

StepSheet::StepSheet(const StepSheetLook& look, std::size_t steps, QWidget* parent) : QWidget(parent) {
    setFixedSize(look.size);
    fill(*this, palette::background);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header(look, steps));
    column->addWidget(sheetRule(this));
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    // The stretch gives the body all the height that the header, rule and footer leave.
    column->addLayout(body_, 1);
    column->addWidget(footer());
    // Qt reports the main Return key and the keypad's Enter as different keys. The loop has to
    // follow footer(), which creates primary_; click() does nothing while the button is disabled.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, primary_, &QAbstractButton::click);
    }
}

QWidget* StepSheet::header(const StepSheetLook& look, std::size_t steps) {
    auto* band = new QWidget(this);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(12);
    row->addWidget(new SymbolTile(look.symbol, 40, look.symbolPoints, 10, 0.12, band));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(sheetLabel(uiString(look.title), 17, 600, palette::cream, false, band));
    titles->addWidget(sheetLabel(uiString(look.subtitle), 11, 400, palette::slate, false, band));
    row->addLayout(titles);
    row->addStretch();
    dots_ = new StepDots(steps, band);
    dots_->setObjectName("dots");
    row->addWidget(dots_);
    auto* skip = new QPushButton(menuText(uiString(uiKey("Skip"))), band);
    skip->setObjectName("skip");
    skip->setFlat(true);
    // In a dialog, a push button is auto-default and could answer Return itself, which here
    // belongs to the primary button.
    skip->setAutoDefault(false);
    skip->setCursor(Qt::PointingHandCursor);
    skip->setFont(uiFont(FontDesign::rounded, 11));
    skip->setStyleSheet(QString("QPushButton { color: %1; border: none; background: transparent; padding: 0; }")
                            .arg(colourCss(palette::slate)));
    skip_ = skip;
    row->addWidget(skip_);
    return band;
}

QWidget* StepSheet::footer() {
    auto* band = new QWidget(this);
    fill(*band, palette::surface);
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sheetRule(band));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(8);
    back_ = new KitButton(ButtonRole::secondary, uiString(uiKey("Back")), band);
    back_->setObjectName("back");
    // Has no label until the first showStep, which the owner must call before the sheet is shown.
    primary_ = new KitButton(ButtonRole::primary, QString(), band);
    primary_->setObjectName("primary");
    row->addWidget(back_);
    row->addStretch();
    row->addWidget(primary_);
    column->addLayout(row);
    return band;
}

// Hiding "Back" does not move the primary button, since the footer's stretch holds it at the right
// edge.
void StepSheet::showStep(const StepSequence& steps, const UIText& primary, bool animated) {
    dots_->setDots(steps.dots(), animated);
    back_->setVisible(steps.showsBack());
    primary_->setText(menuText(uiString(primary)));
    primary_->setAccessibleName(uiString(primary));
    primary_->updateGeometry();
}

} // namespace qvn
