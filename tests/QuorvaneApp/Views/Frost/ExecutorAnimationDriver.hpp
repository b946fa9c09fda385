#pragma once
// Qt's animations on a manual executor's virtual clock: while installed,
// every Qt animation reads its time from the executor, and runFor moves
// both forward in frames, so an animated view is tested without waiting.

#include "QVNCore/Async/ManualExecutor.hpp"

#include <QAbstractAnimation>
#include <QCoreApplication>

#include <chrono>

namespace qvn {

class ExecutorAnimationDriver final : public QAnimationDriver {
public:
    explicit ExecutorAnimationDriver(ManualExecutor& executor) : executor_(executor), start_(executor.now()) {
        install();
    }
    ~ExecutorAnimationDriver() override { uninstall(); }

    qint64 elapsed() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(executor_.now() - start_).count();
    }

    // One frame every 16 ms on the executor, for `span`.
    void runFor(Duration span) {
        const TimePoint end = executor_.now() + span;
        QCoreApplication::processEvents();
        while (executor_.now() < end) {
            executor_.postAfter(std::chrono::milliseconds(16), [this] {
                QCoreApplication::processEvents();
                advance();
            });
            executor_.advance(std::chrono::milliseconds(16));
        }
    }

private:
    ManualExecutor& executor_;
    TimePoint start_;
};

} // namespace qvn
