#pragma once
// What every view test stands on: a private platform root and home, the
// manual executor the parts run on, and one way to let a view catch up with
// them. settle() runs the executor and Qt's queue (deferred deletions
// included) in turns until a turn finds neither with work, so a view that
// answers a change by posting more work, and parts that answer the view,
// all finish before the test looks; it gives up after kSettleTurns turns,
// never waiting for real time.

#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/PlatformFixture.hpp"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QString>
#include <QWidget>

namespace qvn::testing {

class ViewFixture : public PlatformFixture {
protected:
    static constexpr int kSettleTurns = 50;

    void settle() {
        for (int turn = 0; turn < kSettleTurns; ++turn) {
            const std::size_t ran = executor.runUntilIdle();
            QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
            const bool handled = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (ran == 0 && !handled) return;
        }
    }

    // Our widgets have no meta-object: found among the buttons under
    // `root` by a cast. A button is named by its accessible name or,
    // without one, its text.
    template <class Widget = QAbstractButton>
    static Widget* find(const QWidget& root, const QString& name) {
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
            auto* widget = dynamic_cast<Widget*>(button);
            const QString shown = button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
            if (widget && shown == name) return widget;
        }
        return nullptr;
    }

    ManualExecutor executor;
};

} // namespace qvn::testing
