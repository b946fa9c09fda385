/*
 * Drives CoreLoadModel on a manual executor, so its timer moves only when a test advances the
 * time. The readers made by the factory take their answers from the front of one script in the
 * fixture and raise its counters. Tests compare the published sample with those counters to tell a
 * reading from a publication.
 */
#include "QuorvaneApp/State/CoreLoadModel.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// The second serves as a time stamp that keeps two samples apart even when their load is equal.
CoreLoadSample loadAt(double fraction, int second) {
    return CoreLoadSample{{fraction}, {0}, std::chrono::system_clock::time_point(std::chrono::seconds(second))};
}

// Every reader the model makes answers from one shared script, and the
// fixture counts the readers and the readings.
class CoreLoadModelTest : public ::testing::Test {
protected:
    struct ScriptedReader final : CoreLoadReading {
        explicit ScriptedReader(CoreLoadModelTest& test) : test(test) {}
        std::optional<CoreLoadSample> sample() override {
            ++test.readings;
            // An exhausted script answers like a missing reading and still counts, so tests that
            // only count need no script.
            if (test.script.empty()) return std::nullopt;
            auto next = test.script.front();
            test.script.pop_front();
            return next;
        }
        CoreLoadModelTest& test;
    };

    CoreLoadModel::ReaderFactory factory() {
        return [this] {
            ++readersMade;
            return std::make_unique<ScriptedReader>(*this);
        };
    }

    ManualExecutor executor;
    std::deque<std::optional<CoreLoadSample>> script;
    int readersMade = 0;
    int readings = 0;
};

TEST_F(CoreLoadModelTest, TheFirstTickAfterAStartPublishesButNotThePrimingSample) {
    CoreLoadModel model(executor, factory());
    // The priming reading in start() uses up 0.9, and the first tick publishes 0.25. The check one
    // millisecond early pins the tick to kInterval.
    script = {loadAt(0.9, 1), loadAt(0.25, 3)};
    model.start();
    EXPECT_FALSE(model.sample().value());
    executor.advance(CoreLoadModel::kInterval - 1ms);
    EXPECT_FALSE(model.sample().value());
    executor.advance(1ms);
    EXPECT_EQ(model.sample().value(), loadAt(0.25, 3));
}

TEST_F(CoreLoadModelTest, TwoStartsMakeOneTimerAndARestartMakesAFreshReader) {
    CoreLoadModel model(executor, factory());
    // Taken as a baseline, so the test holds whether or not the constructor makes a reader.
    const int atConstruction = readersMade;
    model.start();
    model.start();
    EXPECT_EQ(readersMade, atConstruction + 1);
    EXPECT_EQ(readings, 1);
    executor.advance(2s);
    EXPECT_EQ(readings, 2);  // one tick, not two
    model.stop();
    model.start();
    EXPECT_EQ(readersMade, atConstruction + 2);
    EXPECT_EQ(readings, 3);  // the new reader's priming reading
}

TEST_F(CoreLoadModelTest, AMissingReadingKeepsTheSampleAndAStopKeepsItToo) {
    CoreLoadModel model(executor, factory());
    // Priming takes the first nullopt, the tick at 2 s publishes 0.5, and the tick at 4 s finds
    // nullopt and leaves 0.5 standing. The 0.7 stays unread because the model has stopped, hence
    // three readings and one publication.
    script = {std::nullopt, loadAt(0.5, 2), std::nullopt, loadAt(0.7, 6)};
    int published = 0;
    const Subscription subscription = model.sample().subscribe([&](const auto&) { ++published; });
    model.start();
    executor.advance(2s);
    executor.advance(2s);
    EXPECT_EQ(model.sample().value(), loadAt(0.5, 2));
    EXPECT_EQ(published, 1);
    model.stop();
    executor.advance(10s);
    EXPECT_EQ(model.sample().value(), loadAt(0.5, 2));
    EXPECT_EQ(readings, 3);
}

TEST_F(CoreLoadModelTest, ADestroyedModelLeavesNoTickBehind) {
    auto model = std::make_unique<CoreLoadModel>(executor, factory());
    model->start();
    model.reset();
    // Counted after the destruction, so only a tick that outlived the model could raise it.
    const int before = readings;
    executor.advance(10s);
    EXPECT_EQ(readings, before);
}

} // namespace
} // namespace qvn
