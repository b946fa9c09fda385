/*
 * Keeps the root's stored environment in step with the session: both subscriptions and the root's
 * Show event lead to apply(), which reads every input afresh and ignores the value it was handed.
 */
#include "QuorvaneApp/Views/Kit/KitRootBinding.hpp"

#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QEvent>
#include <QWidget>

namespace qvn {

KitRootBinding::KitRootBinding(QWidget& root, const SessionControl& session)
    : QObject(&root), root_(root), session_(session) {
    config_ = session_.config().subscribe([this](const AppConfig&) { apply(); });
    lowPower_ = session_.lowPowerMode().subscribe([this](const std::optional<bool>&) { apply(); });
    root_.installEventFilter(this);
    apply();
}

bool KitRootBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &root_ && event->type() == QEvent::Show) apply();
    // False lets the event go on to the root.
    return false;
}

void KitRootBinding::apply() {
    const platform::AccessibilityDisplay display = session_.context().accessibilityDisplay();
    const KitEnvironment environment{session_.lowMotion(), display.reduceTransparency, systemGlassAvailable(),
                                     display.reduceMotion};
    // Setting the environment repaints the whole tree, so equal values are skipped.
    if (environment != kitEnvironment(root_)) setKitEnvironment(root_, environment);
}

} // namespace qvn
