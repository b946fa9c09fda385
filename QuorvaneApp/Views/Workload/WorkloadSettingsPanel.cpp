#include "QuorvaneApp/Views/Workload/WorkloadSettingsPanel.hpp"

#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/GlassPanelFrame.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadSettingsHost.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>

namespace qvn {
namespace {

void paintText(QLabel& label, Srgb colour, double opacity = 1.0) {
    QPalette colours = label.palette();
    colours.setColor(QPalette::WindowText, toQColor(colour, opacity));
    label.setPalette(colours);
}

QLabel* note(const UIText& text, Srgb colour, double opacity) {
    QLabel* label = textLabel(uiString(text), 9, 400, colour, true);
    paintText(*label, colour, opacity);
    return label;
}

QLabel* smallCapsTitle(const UIText& text) { return textLabel(uiString(text), 8, 600, palette::slate); }

// A small upper-case title over its segments and the current value's caption.
QVBoxLayout* choiceBlock(const UIText& title, QWidget* segments, QLabel* caption) {
    auto* block = bareLayout<QVBoxLayout>(4);
    block->addWidget(smallCapsTitle(title));
    block->addWidget(segments);
    block->addWidget(caption);
    return block;
}

} // namespace

WorkloadSettingsPanel::WorkloadSettingsPanel(const SessionControl& session, const Published<ThermalLevel>& thermalLevel,
                                             std::shared_ptr<WorkloadSettingsHost> host, QWidget& dashboard,
                                             QWidget* parent)
    : QWidget(parent), session_(session), thermalLevel_(thermalLevel), host_(std::move(host)), dashboard_(dashboard),
      effect_(allCases<FrostEffect>(), [](const FrostEffect& value) { return titleKey(value); }, true),
      visibility_(allCases<FrostVisibility>(), [](const FrostVisibility& value) { return titleKey(value); }, true),
      animation_(allCases<FrostAnimation>(), [](const FrostAnimation& value) { return titleKey(value); }, true) {
    setObjectName("workloadSettingsPanel");
    const WorkloadSettingsTexts& texts = workloadSettingsTexts();
    content_ = new QWidget;
    content_->setFixedWidth(kWidth - 2 * kPadding);
    QVBoxLayout* items = bareLayout<QVBoxLayout>(content_, 14);
    items->addWidget(header());
    guard_ = new SwitchToggle(true);
    guard_->setOnChange([this](bool wanted) { act(WorkloadSettings::Act::SetThermalGuard{wanted}); });
    items->addWidget(switchRow(texts.guardTitle, texts.guardCaption, guard_, 3));
    items->addWidget(divider());
    items->addWidget(frostSection());
    items->addWidget(divider());
    agentRules_ = new SwitchToggle(false);
    agentRules_->setOnChange([this](bool wanted) { act(WorkloadSettings::Act::SetAgentNativeRules{wanted}); });
    items->addWidget(switchRow(texts.agentTitle, texts.agentCaption, agentRules_, 3));
    items->addWidget(note(texts.backpackNote, palette::orange, 0.9));
    items->addWidget(note(texts.settingsNote, palette::slate, 1.0));

    content_->installEventFilter(this);
    frame_ = new GlassPanelFrame(content_, kCornerRadius, palette::background, kPadding, this);
    const QMargins room = GlassPanelFrame::shadowRoom().toMargins();
    setFixedWidth(kWidth + room.left() + room.right());
    bareLayout<QVBoxLayout>(this, 0)->addWidget(frame_);

    const auto later = [this](const auto&) { bind(); };
    subscriptions_.push_back(session_.config().subscribe(later));
    subscriptions_.push_back(thermalLevel_.subscribe(later));
    bind();
}

// The two texts share a baseline: the smaller one starts lower by the
// difference of the fonts' ascents.
QWidget* WorkloadSettingsPanel::header() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* title = textLabel(uiString(workloadSettingsTexts().title), 13, 600, palette::cream);
    thermal_ = textLabel(QString(), 9, 600, palette::teal);
    thermal_->setObjectName("thermalBadge");
    thermal_->setContentsMargins(0, title->fontMetrics().ascent() - thermal_->fontMetrics().ascent(), 0, 0);
    layout->addWidget(title, 0, Qt::AlignTop);
    layout->addStretch(1);
    layout->addWidget(thermal_, 0, Qt::AlignTop);
    return row;
}

QWidget* WorkloadSettingsPanel::frostSection() {
    const WorkloadSettingsTexts& texts = workloadSettingsTexts();
    auto* section = new QWidget;
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(section, 8);
    layout->addWidget(textLabel(uiString(texts.frostTitle), 12, 500, palette::cream));
    layout->addWidget(captionLabel(texts.frostCaption));
    effect_.onChosen([this](const FrostEffect& value) { act(WorkloadSettings::Act::ChooseEffect{value}); });
    layout->addWidget(effect_.widget());
    effectCaption_ = captionLabel();
    layout->addWidget(effectCaption_);
    extras_ = frostExtrasSection();
    layout->addWidget(extras_);
    return section;
}

QWidget* WorkloadSettingsPanel::frostExtrasSection() {
    const WorkloadSettingsTexts& texts = workloadSettingsTexts();
    auto* extras = new QWidget;
    extras->setObjectName("frostExtras");
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(extras, 8);
    layout->addWidget(divider());

    visibility_.onChosen([this](const FrostVisibility& value) { act(WorkloadSettings::Act::ChooseVisibility{value}); });
    visibilityCaption_ = captionLabel();
    layout->addLayout(choiceBlock(texts.visibilityTitle, visibility_.widget(), visibilityCaption_));
    animation_.onChosen([this](const FrostAnimation& value) { act(WorkloadSettings::Act::ChooseAnimation{value}); });
    animationCaption_ = captionLabel();
    layout->addLayout(choiceBlock(texts.animationTitle, animation_.widget(), animationCaption_));

    layout->addWidget(note(texts.minimiseNote, palette::orange, 0.85));
    return extras;
}

void WorkloadSettingsPanel::act(const WorkloadSettings::Action& action) { host_->perform(action, *dashboard_.window()); }

void WorkloadSettingsPanel::bind() {
    const WorkloadSettingsModel model = workloadSettingsModel(session_.config().value(), thermalLevel_.value());
    thermal_->setText(uiString(model.thermal.text));
    paintText(*thermal_, model.thermal.colour);
    guard_->setValue(model.thermalGuard);
    agentRules_->setValue(model.agentNativeRules);
    effect_.setValue(model.effect);
    effectCaption_->setText(uiString(model.effectCaption));
    visibility_.setValue(model.visibility);
    visibilityCaption_->setText(uiString(model.visibilityCaption));
    animation_.setValue(model.animation);
    animationCaption_->setText(uiString(model.animationCaption));
    extras_->setVisible(model.frostExtrasShown);
    fitHeight();
}

// The width is fixed, so the height is what the wrapped texts need at that
// width; the popover follows it.
void WorkloadSettingsPanel::fitHeight() {
    const int height = content_->layout()->totalHeightForWidth(content_->width());
    if (content_->minimumHeight() == height && content_->maximumHeight() == height) return;
    content_->setFixedHeight(height);
    QWidget* popup = popover();
    if (!popup) return;
    // The frame and the panel keep their old size hints until a later pass;
    // the popover measures them now, also to shrink.
    frame_->updateGeometry();
    updateGeometry();
    popup->adjustSize();
}

// A section that shows or hides a part of itself tells the content's
// layout only on a later pass, so a fit made at once still counts the part
// as it was: the content fits again when its layout asks to be redone.
bool WorkloadSettingsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) fitHeight();
    return false;
}

QWidget* WorkloadSettingsPanel::popover() const {
    QWidget* popup = window();
    return popup != this && popup->windowType() == Qt::Popup ? popup : nullptr;
}

// A window has no rounded corners and nothing shows through it where no
// compositor runs: the popover is cut to the card, so neither the window's
// background around the corners nor the room kept for the card's shadow
// shows as a square band.
void WorkloadSettingsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QWidget* popup = popover();
    if (!popup) return;
    QPainterPath card;
    card.addRoundedRect(frame_->shapeRect().translated(frame_->mapTo(popup, QPoint())), kCornerRadius, kCornerRadius);
    popup->setMask(QRegion(card.toFillPolygon().toPolygon()));
}

} // namespace qvn
