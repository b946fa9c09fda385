/*
 * Shows the tour's pages through one set of widgets that is built once and refilled by showPage.
 * The buttons change the model first, and showPage then reads the current page back from it. A
 * page change has two animations that run side by side, the fade of the page held here and the
 * widths of the dots held by the sheet.
 */
#include "QuorvaneApp/Views/Settings/WhatsNewView.hpp"

#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

namespace qvn {

// The order of the members matters: the sheet's step count and the first symbol come from model_,
// and the fade's callback writes to fade_, which is declared before it. The labels and the tile
// start without a parent and get one from the page's layout.
WhatsNewView::WhatsNewView(SessionControl& session, DashboardActivity& dashboard, std::function<void()> dismiss,
                           QWidget* parent)
    : QWidget(parent), model_(session, [&dashboard] { dashboard.hideTour(); }, std::move(dismiss)),
      sheet_(new StepSheet({symbolName("sparkles"), 19, uiKey("What's new"), uiKey("A quick tour of Quorvane"),
                            QSize(560, 480)},
                           model_.steps().count(), this)),
      symbol_(new SymbolTile(model_.page().symbol, 52, 30, 13, 0.10)),
      title_(sheetLabel(QString(), 20, 600, palette::cream)), body_(sheetLabel(QString(), 12, 400, palette::slate, true)),
      fade_(new QGraphicsOpacityEffect(this)),
      fadeIn_(*this, kTourPageChange, QEasingCurve::OutCubic, MotionRule::lowMotion,
              [this](double opacity) { fade_->setOpacity(opacity); }) {
    setObjectName("tour");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The sheet's own size, whatever holds it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(sheet_, 0, Qt::AlignLeft | Qt::AlignTop);

    auto* page = new QWidget(sheet_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);
    column->addWidget(symbol_);
    title_->setObjectName("pageTitle");
    body_->setObjectName("pageBody");
    // Two points between the lines of the page text.
    body_->setTextFormat(Qt::RichText);
    column->addWidget(title_);
    column->addWidget(body_);
    column->addStretch();
    fade_->setOpacity(1);
    // The effect covers the page alone, so the header and footer stay solid during a fade.
    page->setGraphicsEffect(fade_);
    sheet_->body().addWidget(page);

    connect(&sheet_->skip(), &QAbstractButton::clicked, this, [this] { model_.finish(); });
    connect(&sheet_->back(), &QAbstractButton::clicked, this, [this] {
        model_.back();
        showPage(true);
    });
    connect(&sheet_->primary(), &QAbstractButton::clicked, this, [this] {
        const std::size_t before = model_.steps().current();
        model_.advance();
        if (model_.steps().current() != before) showPage(true);
    });
    // The first page appears at once, without a fade.
    showPage(false);
}

bool WhatsNewView::animating() const {
    return fadeIn_.running() || sheet_->dots().animating();
}

void WhatsNewView::showPage(bool animated) {
    const TourPage& page = model_.page();
    symbol_->setSymbol(page.symbol);
    title_->setText(uiString(page.title));
    // Line height is the font's own spacing plus 2, so 15 becomes 17px. Escaping shows characters
    // such as < as written. The body is inserted last, so a %1 inside it is not taken for a
    // placeholder.
    body_->setText(QString("<div style=\"line-height: %1px\">%2</div>")
                       .arg(body_->fontMetrics().lineSpacing() + 2)
                       .arg(uiString(page.body).toHtmlEscaped()));
    sheet_->showStep(model_.steps(), model_.primaryTitle(), animated);
    // A fade still running is ended and the page made opaque first, so a change without animation
    // never leaves it half faded.
    fadeIn_.stop();
    fade_->setOpacity(1);
    if (animated) fadeIn_.start(0, 1);
}

} // namespace qvn
