/*
 * Builds the dashboard out of plain Qt widgets in one constructor and then lets signals drive it.
 * A change of the sidebar's current row is turned back into a tab and handed to showTab, which
 * sets the heading and tells the dashboard state. Banner changes come in separately through a
 * subscription run on the context's executor. The first tab takes the same path as a click, so the
 * row handler has to be connected before the first row is set.
 */
#include "QuorvaneApp/DashboardView.hpp"

#include "QuorvaneApp/Fonts.hpp"
#include "QuorvaneApp/PlainText.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/DashboardTabSymbol.hpp"
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Symbols.hpp"
#include "QuorvaneApp/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitRootBinding.hpp"

#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvn {
namespace {

// The sidebar's and the footer's text colour (slate).
const QColor kSymbolTint(0x8a, 0x9a, 0xb0);

QString nameOf(DashboardTab tab) { return uiString(titleKey(tab)); }

} // namespace

// The parameter is moved into state_ by the initialiser list, so the body has to read state_ and
// not state.
DashboardView::DashboardView(std::shared_ptr<AppState> state, DashboardTab firstTab, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), sidebar_(new QListWidget(this)), heading_(new QLabel(this)),
      banner_(new QLabel(this)) {
    sidebar_->setFont(uiFont(FontDesign::rounded, 12, 600));
    // Rows are added in allCases order, which the row handler relies on when it uses a row number
    // as an index into allCases.
    for (const DashboardTab tab : allCases<DashboardTab>()) {
        sidebar_->addItem(new QListWidgetItem(QIcon(symbolPixmap(sidebarSymbol(tab), 16, kSymbolTint, devicePixelRatioF())),
                                              nameOf(tab)));
    }
    sidebar_->setFixedWidth(170);
    heading_->setFont(uiFont(FontDesign::rounded, 20, 600));
    banner_->setObjectName("banner");
    banner_->setFont(uiFont(FontDesign::rounded, 12));
    // Left to itself a QLabel guesses the format, and banner text that looks like markup would be
    // rendered as such.
    banner_->setTextFormat(Qt::PlainText);
    banner_->setWordWrap(true);

    auto* updates = new QPushButton(menuText(uiString(uiKey("Check for updates"))), this);
    updates->setObjectName("checkForUpdates");
    updates->setFont(uiFont(FontDesign::rounded, 10));
    updates->setIcon(QIcon(symbolPixmap(symbolName("arrow.triangle.2.circlepath"), 10, kSymbolTint, devicePixelRatioF())));
    connect(updates, &QPushButton::clicked, this, [this] {
        state_->context().shell().checkForUpdates();
    });

    auto* content = new QVBoxLayout;
    content->addWidget(banner_);
    content->addWidget(heading_);
    content->addStretch();
    content->addWidget(updates, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(sidebar_);
    layout->addLayout(content);

    // Qt reports row -1 when no item is current; cast to size_t that would index far past the end
    // of the tabs.
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showTab(allCases<DashboardTab>()[static_cast<std::size_t>(row)]);
    });
    bannerSubscription_ = state_->context().banner().subscribeOn(state_->context().executor(), [this](const std::optional<Banner>& banner) {
        banner_->setText(banner ? QString::fromStdString(banner->text) : QString());
        banner_->setVisible(banner.has_value());
    });
    // The list starts without a current row, so even row 0 counts as a change and fires the
    // handler above. The cast needs each tab's enum value to equal its position in allCases.
    sidebar_->setCurrentRow(static_cast<int>(firstTab));
    new KitRootBinding(*this, state_->session());
}

void DashboardView::showTab(DashboardTab tab) {
    heading_->setText(nameOf(tab));
    state_->dashboard().setVisibleTab(tab);
}

} // namespace qvn
