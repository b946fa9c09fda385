#pragma once
// What every view test stands on: a private platform root and home, the
// manual executor the parts run on, and one way to let a view catch up with
// them. settle() runs the executor and Qt's queue (deferred deletions
// included) in turns until a turn finds neither with work, so a view that
// answers a change by posting more work, and parts that answer the view,
// all finish before the test looks; it gives up after kSettleTurns turns,
// never waiting for real time. parts() builds only the parts a view takes,
// with those under them.

#include "QVNCore/Async/ManualExecutor.hpp"
#include "State/StateParts.hpp"
#include "State/StateTestEnvironment.hpp"
#include "support/PlatformFixture.hpp"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QString>
#include <QWidget>

#include <memory>

namespace qvn::testing {

class ViewFixture : public PlatformFixture {
protected:
    static constexpr int kSettleTurns = 50;

    // Views go before the parts: a test's TearDown ends its views, then
    // calls this.
    void TearDown() override {
        parts_.reset();
        PlatformFixture::TearDown();
    }

    // The parts on this fixture's executor, in its root, home and
    // configuration folder, with the helper socket unserved in the home,
    // each made when first asked for. A test changes parts().environment
    // before asking for the first part; dropParts() starts over.
    StateParts& parts() {
        if (!parts_) parts_ = std::make_unique<StateParts>(stateTestEnvironment(executor, *this, home() / "helper.sock"));
        return *parts_;
    }
    void dropParts() { parts_.reset(); }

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

private:
    std::unique_ptr<StateParts> parts_;
};

} // namespace qvn::testing
