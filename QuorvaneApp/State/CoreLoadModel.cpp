#include "QuorvaneApp/State/CoreLoadModel.hpp"

#include "QVNCore/Workload/NativeCoreLoadReader.hpp"

#include <utility>

namespace qvn {

CoreLoadModel::CoreLoadModel(MainExecutor& executor, ReaderFactory makeReader)
    : executor_(executor), makeReader_(std::move(makeReader)), reader_(makeReader_()) {}

std::unique_ptr<CoreLoadReading> CoreLoadModel::nativeReader() { return std::make_unique<NativeCoreLoadReader>(); }

void CoreLoadModel::start() {
    if (isStarted()) return;
    reader_ = makeReader_();
    (void)reader_->sample();
    // The timer is owned here and stops with the model, so the tick never
    // outlives it.
    timer_ = RepeatingTimer(executor_, kInterval, [this] { tick(); });
}

void CoreLoadModel::stop() { timer_.stop(); }

void CoreLoadModel::tick() {
    std::optional<CoreLoadSample> next = reader_->sample();
    if (!next) return;
    sample_.setIfChanged(std::move(next));
}

} // namespace qvn
