/*
 * Shows the tab's texts, the banner and the controls in one row and refreshes each part on its
 * own. A session, configuration or banner delivery runs the matching update method, which ignores
 * the delivered value and reads the current one; setTab runs all three. Banner and controls are
 * rebuilt rather than changed in place. Clicks on controls leave through the action callback,
 * while a tap on the banner clears it in the session's context.
 */
#include "QuorvaneApp/Views/Dashboard/DashboardHeader.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Dashboard/HeaderButton.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qvn {
namespace {

constexpr int kBannerWidth = 320;

// The banner as written; a tap clears it.
class TappableBanner final : public QWidget {
public:
    TappableBanner(const Banner& banner, std::function<void()> tapped, QWidget* parent)
        : QWidget(parent), tapped_(std::move(tapped)) {
        setObjectName("banner");
        setMaximumWidth(kBannerWidth);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new BannerView(QString::fromStdString(banner.text), banner.tone, this));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The press is taken here, wherever in the banner it lands, so that
    // its release comes back here too.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    // A left release counts only inside the banner, so dragging off it before letting go cancels
    // the tap.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tapped_();
    }

private:
    std::function<void()> tapped_;
};

QLabel* plainLabel(const QFont& font, Srgb colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setStyleSheet(QString("color: %1").arg(toQColor(colour).name()));
    return label;
}

// Widgets are let go later: the one being clicked or tapped may be the one
// replaced.
void letGo(QWidget* widget) {
    if (!widget) return;
    // deleteLater waits for the event loop, so without hide the old widget would still show beside
    // its replacement until then.
    widget->hide();
    widget->deleteLater();
}

} // namespace

DashboardHeader::DashboardHeader(SessionControl& session, DashboardTab tab, Action action, QWidget* parent)
    : QWidget(parent), session_(session), tab_(tab), action_(std::move(action)),
      title_(plainLabel(uiFont(FontDesign::rounded, 20, 600), palette::cream, this)),
      subtitle_(plainLabel(uiFont(FontDesign::rounded, 11), palette::slate, this)), row_(new QHBoxLayout(this)),
      controls_(new QHBoxLayout) {
    setObjectName("header");
    title_->setObjectName("tabTitle");
    subtitle_->setObjectName("tabSubtitle");
    row_->setContentsMargins(20, 14, 20, 14);
    // The title block and the banner share a narrow row; the subtitle wraps
    // rather than being cut, and both keep to the top of the row.
    subtitle_->setWordWrap(true);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    titles->addStretch();
    row_->addLayout(titles, 1);
    row_->addSpacing(8);
    row_->addLayout(controls_);
    sessionWatch_ = session_.snapshot().subscribe([this](const SessionSnapshot&) { updateTexts(); });
    configWatch_ = session_.config().subscribe([this](const AppConfig&) { updateControls(); });
    bannerWatch_ = session_.context().banner().subscribe([this](const std::optional<Banner>&) { updateBanner(); });
    // Fills the empty labels and layouts. It must come after controls_ joins row_, because
    // updateBanner looks up its place there.
    setTab(tab);
}

void DashboardHeader::setTab(DashboardTab tab) {
    tab_ = tab;
    updateTexts();
    updateBanner();
    updateControls();
}

void DashboardHeader::updateTexts() {
    title_->setText(uiString(titleKey(tab_)));
    subtitle_->setText(uiString(tabSubtitle(tab_, session_.snapshot().value().kind)));
}

void DashboardHeader::updateBanner() {
    letGo(banner_);
    banner_ = nullptr;
    const std::optional<Banner>& banner = session_.context().banner().value();
    if (!banner) return;
    banner_ = new TappableBanner(*banner, [this] { session_.context().clearBanner(); }, this);
    // The index is looked up each time: with the titles at 0, the spacer at 1 and controls_ at 2,
    // a first banner goes in at 2 and pushes the controls to 3. Its stretch of 1 equals the title
    // block's, so the two share the spare width up to the banner's maximum.
    row_->insertWidget(row_->indexOf(controls_), banner_, 1, Qt::AlignTop);
}

void DashboardHeader::updateControls() {
    // takeAt gives up the layout item but not its widget, which is the header's child, so the two
    // are released separately.
    while (QLayoutItem* item = controls_->takeAt(0)) {
        letGo(item->widget());
        delete item;
    }
    for (const HeaderControl& control : headerControls(tab_, session_.config().value().pinWindow)) {
        auto* button = new HeaderButton(control, this);
        // The button goes along so that the receiver can place something by it, as DashboardView
        // does with the settings popover.
        connect(button, &QAbstractButton::clicked, this, [this, button] { action_(button->control().action, *button); });
        controls_->addWidget(button, 0, Qt::AlignVCenter);
    }
}

} // namespace qvn
