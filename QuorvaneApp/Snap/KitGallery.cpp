/*
 * Lays out samples of the shared kit widgets in one column, under a title per group, for a single
 * picture. The constructor adds banners, buttons, status dots, a card and glass surfaces from top
 * to bottom, with small helpers building the rows. The view state can only change the long
 * banner's text and show the buttons pressed.
 */
#include "QuorvaneApp/Snap/KitGallery.hpp"

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/GlassField.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/LiquidChoiceBackground.hpp"
#include "QuorvaneApp/Views/Kit/LiquidGlassCapsule.hpp"
#include "QuorvaneApp/Views/Kit/LiquidGlassPanel.hpp"
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"
#include "QuorvaneApp/Views/Kit/StatusDot.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <nlohmann/json.hpp>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qvn {
namespace {

const char* const kLongBanner =
    "Sleep was not restored: the helper did not answer within 5 seconds. Retry, or use Install / Repair. "
    "This banner is long on purpose, so it wraps onto more lines and grows instead of being cut off.";

// Adding the row to the column gives it to the column's layout, so callers fill it but never
// delete it.
QHBoxLayout* row(QVBoxLayout* column) {
    auto* layout = new QHBoxLayout;
    layout->setSpacing(12);
    column->addLayout(layout);
    return layout;
}

// Returns the widget it was given, so that a sample can be created, sized and added in one
// expression.
QWidget* sized(QWidget* widget, int width, int height) {
    widget->setFixedSize(width, height);
    return widget;
}

void addButtons(QVBoxLayout* column, bool pressed) {
    QHBoxLayout* buttons = row(column);
    auto* primary = new KitButton(ButtonRole::primary, uiString(uiKey("Keep awake")));
    auto* secondary = new KitButton(ButtonRole::secondary, uiString(uiKey("Restore Sleep")));
    auto* cheap = new KitButton(ButtonRole::secondary, uiString(uiKey("Cancel")), nullptr, true);
    for (KitButton* button : {primary, secondary, cheap}) {
        // Progress 1 shows the full press at once, with no mouse event needed.
        if (pressed) button->showPressProgress(1);
        buttons->addWidget(button);
    }
    buttons->addStretch();
}

// Shows the capsule and the choice background with their flag both off and on, side by side at
// equal sizes, so the two states can be compared.
void addGlass(QVBoxLayout* column) {
    QHBoxLayout* glass = row(column);
    glass->addWidget(sized(new LiquidGlassPanel(12, palette::panel), 120, 80));
    glass->addWidget(sized(new LiquidGlassCapsule(false, palette::surface), 110, 44));
    glass->addWidget(sized(new LiquidGlassCapsule(true, palette::surface), 110, 44));
    glass->addWidget(sized(new LiquidChoiceBackground(false), 90, 30));
    glass->addWidget(sized(new LiquidChoiceBackground(true), 90, 30));
    glass->addStretch();
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(uiString(uiKey("Search")));
    column->addWidget(new GlassField(edit, 9));
}

} // namespace

// The constructor reads exactly these two keys, so a new option has to be added in both places.
std::map<std::string, FixtureKind> KitGallery::viewKeys() {
    return {{"pressed", FixtureKind::boolean}, {"bannerText", FixtureKind::text}};
}

KitGallery::KitGallery(const AppContext& context, const nlohmann::json& viewState, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    // The app's current banner, if there is one, goes above the samples. It is read once, so a
    // later change does not reach this widget.
    if (const auto& banner = context.banner().value()) {
        column->addWidget(new BannerView(QString::fromStdString(banner->text), banner->tone));
    }

    column->addWidget(new SectionTitle(uiKey("Banners")));
    column->addWidget(new BannerView(QStringLiteral("Keeping this Mac awake for 30 minutes."), Tone::info));
    column->addWidget(new BannerView(QStringLiteral("Resumed Mail. A large app can take a few seconds to redraw."), Tone::warning));
    // The same words as a key, shown as written.
    column->addWidget(new BannerView(QStringLiteral("Status"), Tone::error));
    // The long default makes wrapping visible; a text from the view state replaces it.
    column->addWidget(new BannerView(QString::fromStdString(viewState.value("bannerText", std::string(kLongBanner))), Tone::error));
    // The opposite extreme to the long text: a banner with nothing to say, kept between others so
    // that any space it takes shows.
    column->addWidget(new BannerView(QString(), Tone::info));

    column->addWidget(new SectionTitle(uiKey("Buttons")));
    addButtons(column, viewState.value("pressed", false));

    column->addWidget(new SectionTitle(uiKey("Status dots")));
    QHBoxLayout* dots = row(column);
    dots->addWidget(new StatusDot(true));
    dots->addWidget(new StatusDot(false));
    dots->addStretch();

    column->addWidget(new SectionTitle(uiKey("Cards")));
    // A deliberately short content, which shows how wide the card becomes when its content does
    // not fill it.
    auto* narrow = new QLabel(QStringLiteral("42 %"));
    column->addWidget(new Card(narrow));

    column->addWidget(new SectionTitle(uiKey("Glass")));
    addGlass(column);
    // Takes up the spare height at the bottom, so a tall window does not spread the samples apart.
    column->addStretch();
}

} // namespace qvn
