#include "QuorvaneApp/DashboardView.hpp"

#include "QuorvaneApp/State/AppState.hpp"

#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvn {
namespace {

QString nameOf(DashboardTab tab) {
    const std::string_view name = toString(tab);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

DashboardView::DashboardView(std::shared_ptr<AppState> state, DashboardTab firstTab, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), sidebar_(new QListWidget(this)), heading_(new QLabel(this)),
      banner_(new QLabel(this)) {
    for (const DashboardTab tab : allCases<DashboardTab>()) sidebar_->addItem(nameOf(tab));
    sidebar_->setFixedWidth(170);
    QFont headingFont = heading_->font();
    headingFont.setPixelSize(22);
    headingFont.setBold(true);
    heading_->setFont(headingFont);
    banner_->setObjectName("banner");
    banner_->setWordWrap(true);

    auto* updates = new QPushButton(QCoreApplication::translate("Quorvane", "Check for Updates…"), this);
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

    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showTab(allCases<DashboardTab>()[static_cast<std::size_t>(row)]);
    });
    bannerSubscription_ = state_->context().banner().subscribeOn(state_->context().executor(), [this](const std::optional<Banner>& banner) {
        banner_->setText(banner ? QString::fromStdString(banner->text) : QString());
        banner_->setVisible(banner.has_value());
    });
    sidebar_->setCurrentRow(static_cast<int>(firstTab));
}

void DashboardView::showTab(DashboardTab tab) {
    heading_->setText(nameOf(tab));
    state_->dashboard().setVisibleTab(tab);
}

} // namespace qvn
