#pragma once
// Makes a window's content a kit root that follows the app: low motion as
// SessionControl computes it, the user's Reduce transparency and Reduce
// motion, and whether this system has glass. It is read again whenever the
// configuration or the helper's Low Power reading changes and whenever the
// root is shown.

#include "QVNCore/Async/Subscription.hpp"

#include <QObject>

class QWidget;

namespace qvn {

class SessionControl;

class KitRootBinding final : public QObject {
public:
    // `root` and `session` outlive the binding; the root owns it.
    KitRootBinding(QWidget& root, const SessionControl& session);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QWidget& root_;
    const SessionControl& session_;
    Subscription config_;
    Subscription lowPower_;
};

} // namespace qvn
