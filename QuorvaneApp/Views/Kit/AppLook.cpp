/*
 * Sets the look on the application as a whole, so widgets take it up without code of their own.
 * The style goes in first, then the palette, so the kit's colours have the last word, then the
 * font and the marker that follows the focus.
 */
#include "QuorvaneApp/Views/Kit/AppLook.hpp"

#include "QuorvaneApp/Views/Kit/FocusMark.hpp"
#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

namespace qvn {
namespace {

class AppStyle final : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style it wraps.
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // Neither the option nor the widget is looked at, so each asker gets the same answer;
        // other hints go on to Fusion.
        if (hint == SH_Button_FocusPolicy) return Qt::TabFocus;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QPalette darkPalette() {
    QPalette colours;
    // Without a group, setColor fills the active, inactive and disabled groups alike, so a window
    // keeps its colours when it loses the focus.
    const auto set = [&colours](QPalette::ColorRole role, Srgb colour) { colours.setColor(role, toQColor(colour)); };
    set(QPalette::Window, palette::background);
    set(QPalette::WindowText, palette::cream);
    set(QPalette::Base, palette::surface);
    set(QPalette::AlternateBase, palette::panel);
    set(QPalette::Text, palette::cream);
    set(QPalette::PlaceholderText, palette::slate);
    set(QPalette::Button, palette::surface);
    set(QPalette::ButtonText, palette::cream);
    set(QPalette::BrightText, palette::amber);
    set(QPalette::Highlight, palette::teal);
    set(QPalette::HighlightedText, palette::cream);
    set(QPalette::ToolTipBase, palette::panel);
    set(QPalette::ToolTipText, palette::cream);
    set(QPalette::Link, palette::teal);
    set(QPalette::Light, palette::border);
    set(QPalette::Midlight, palette::border);
    set(QPalette::Mid, palette::border);
    set(QPalette::Dark, palette::background);
    set(QPalette::Shadow, palette::black);
    // These must come after the calls above, which would overwrite them: disabled text ends up
    // slate instead of cream.
    colours.setColor(QPalette::Disabled, QPalette::WindowText, toQColor(palette::slate));
    colours.setColor(QPalette::Disabled, QPalette::Text, toQColor(palette::slate));
    colours.setColor(QPalette::Disabled, QPalette::ButtonText, toQColor(palette::slate));
    return colours;
}

} // namespace

QStyle* appStyle() { return new AppStyle; }

void applyAppLook(QApplication& application) {
    application.setStyle(appStyle());
    QApplication::setPalette(darkPalette());
    // uiFont makes the 13 a pixel size, so it does not scale with the screen's font DPI.
    QApplication::setFont(uiFont(FontDesign::rounded, 13));
    showFocusMarks(application);
}

} // namespace qvn
