#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"

#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardHeader.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardSidebar.hpp"
#include "QuorvaneApp/Views/Dashboard/HeaderButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitRootBinding.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qvn {
namespace {

// A flat band of the background with a border line along its bottom: the
// top of the content, under the window manager's own title bar. It takes no
// clicks.
class TitleBand final : public QWidget {
public:
    explicit TitleBand(QWidget* parent) : QWidget(parent) {
        setFixedHeight(DashboardView::kTitleBandHeight);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(palette::background));
        painter.fillRect(QRect(0, height() - 1, width(), 1), toQColor(palette::border));
    }
};

QWidget* separator(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, toQColor(palette::border));
    line->setPalette(colours);
    if (orientation == Qt::Vertical) {
        line->setFixedWidth(1);
    } else {
        line->setFixedHeight(1);
    }
    return line;
}

} // namespace

DashboardView::DashboardView(DashboardActivity& dashboard, SessionControl& session, DashboardContent content,
                             WindowFraming sheetFraming, QWidget* parent)
    : QWidget(parent), dashboard_(dashboard), session_(session), content_(std::move(content)),
      sidebar_(new DashboardSidebar(dashboard, session, this)),
      header_(new DashboardHeader(session, dashboard.navigation().tab().value(),
                                  [this](HeaderAction action, HeaderButton& button) { perform(action, button); }, this)),
      paneSlot_(new QVBoxLayout) {
    setObjectName("dashboardContent");
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(palette::background));
    setPalette(colours);

    auto* detail = new QVBoxLayout;
    detail->setSpacing(0);
    detail->addWidget(header_);
    detail->addWidget(separator(Qt::Horizontal, this));
    paneSlot_->setContentsMargins(0, 0, 0, 0);
    detail->addLayout(paneSlot_, 1);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(sidebar_);
    body->addWidget(separator(Qt::Vertical, this));
    body->addLayout(detail, 1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new TitleBand(this));
    root->addLayout(body, 1);

    sheets_ = std::make_unique<SheetPresenter>(*this, dashboard_, content_.sheet, std::move(sheetFraming));
    // The kit root: low motion as the session computes it, read again on
    // every configuration and Low Power delivery.
    new KitRootBinding(*this, session_);
    tabWatch_ = dashboard_.navigation().tab().subscribe([this](const DashboardTab& tab) { showTab(tab); });
    showTab(dashboard_.navigation().tab().value());
}

DashboardView::~DashboardView() {
    tabWatch_.reset();
    delete popover_;
}

void DashboardView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    dashboard_.navigation().contentShown();
    sheets_->windowShown();
}

void DashboardView::showTab(DashboardTab tab) {
    sidebar_->select(tab);
    header_->setTab(tab);
    while (QLayoutItem* item = paneSlot_->takeAt(0)) delete item;
    // Let go later: the old pane may be the one whose click led here.
    if (pane_) {
        pane_->hide();
        pane_->deleteLater();
    }
    pane_ = content_.pane ? content_.pane(tab, *sheets_) : nullptr;
    if (pane_) {
        paneSlot_->addWidget(pane_);
    } else {
        paneSlot_->addStretch();
    }
    if (popover_) popover_->close();
}

void DashboardView::perform(HeaderAction action, HeaderButton& button) {
    switch (action) {
    case HeaderAction::togglePin:
        // The window follows through the configuration's delivery.
        session_.setPinWindow(!session_.config().value().pinWindow);
        break;
    case HeaderAction::showWorkloadGuide:
        sheets_->show(DashboardSheet::workloadGuide);
        break;
    case HeaderAction::toggleWorkloadSettings:
        toggleWorkloadSettings(button);
        break;
    }
}

// The popover closes on any press outside it. A press on its own button
// closes it without reaching the button, so that press does not open it
// again.
void DashboardView::toggleWorkloadSettings(QWidget& anchor) {
    if (popover_) {
        popover_->close();
        return;
    }
    QWidget* panel = content_.workloadSettings ? content_.workloadSettings(*this) : nullptr;
    if (!panel) return;
    auto* popup = new QWidget(this, Qt::Popup);
    popup->setObjectName("workloadSettingsPopover");
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    popup->adjustSize();
    const QPoint below = anchor.mapToGlobal(QPoint(anchor.width() / 2, anchor.height()));
    popup->move(below.x() - popup->width() / 2, below.y() + 4);
    popover_ = popup;
    popup->show();
}

} // namespace qvn
