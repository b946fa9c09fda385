#pragma once
// The busy share of every CPU for the Status tab's core grid. It samples
// every two seconds only while started; a stop keeps the last sample on
// show. Main executor only.

#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Workload/CoreLoadReading.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace qvn {

class CoreLoadModel {
public:
    using ReaderFactory = std::function<std::unique_ptr<CoreLoadReading>()>;

    static constexpr Duration kInterval = std::chrono::seconds(2);

    // makeReader gives a fresh reader for every start; the native reader by
    // default.
    explicit CoreLoadModel(MainExecutor& executor, ReaderFactory makeReader = nativeReader);

    const Published<std::optional<CoreLoadSample>>& sample() const { return sample_; }

    // Starts with a fresh reader primed with one reading, so the first tick
    // already has a baseline. Does nothing while started.
    void start();
    void stop();
    bool isStarted() const { return timer_.isActive(); }

    static std::unique_ptr<CoreLoadReading> nativeReader();

private:
    friend class PartFixtureAccess;

    void tick();

    MainExecutor& executor_;
    ReaderFactory makeReader_;
    std::unique_ptr<CoreLoadReading> reader_;
    Published<std::optional<CoreLoadSample>> sample_;
    RepeatingTimer timer_;
};

} // namespace qvn
