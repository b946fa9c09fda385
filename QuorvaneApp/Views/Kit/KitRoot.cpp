/*
 * Stores the environment as dynamic properties on the root widget and finds it again by walking up
 * the parents. One property marks a widget as a root, so the reader stops at the first one it
 * meets, starting with the widget itself. All four values then come from that root.
 */
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QVariant>
#include <QWidget>

namespace qvn {
namespace {

constexpr const char* kRoot = "qvnKitRoot";
constexpr const char* kLowMotion = "qvnLowMotion";
constexpr const char* kReduceTransparency = "qvnReduceTransparency";
constexpr const char* kSystemGlass = "qvnSystemGlass";
constexpr const char* kReduceMotion = "qvnReduceMotion";

} // namespace

void setKitEnvironment(QWidget& root, const KitEnvironment& environment) {
    root.setProperty(kRoot, true);
    root.setProperty(kLowMotion, environment.lowMotion);
    root.setProperty(kReduceTransparency, environment.reduceTransparency);
    root.setProperty(kSystemGlass, environment.systemGlass);
    root.setProperty(kReduceMotion, environment.reduceMotion);
    root.update();
    for (QWidget* child : root.findChildren<QWidget*>()) child->update();
}

KitEnvironment kitEnvironment(const QWidget& widget) {
    for (const QWidget* w = &widget; w != nullptr; w = w->parentWidget()) {
        // An unset property reads as false, so unmarked widgets are passed over.
        if (w->property(kRoot).toBool()) {
            return {w->property(kLowMotion).toBool(), w->property(kReduceTransparency).toBool(),
                    w->property(kSystemGlass).toBool(), w->property(kReduceMotion).toBool()};
        }
    }
    return {};
}

} // namespace qvn
