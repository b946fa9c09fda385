#include "QVNCore/Support/Log.hpp"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace qvn {

namespace {

void writeToStandardError(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// The sink is the one piece of state the whole process shares.
struct LogState {
    std::mutex mutex;
    LogSink sink = writeToStandardError;
};

LogState& logState() {
    static LogState state;
    return state;
}

} // namespace

void logLine(std::string_view line) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    state.sink(line);
}

LogSink setLogSink(LogSink sink) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.sink, sink ? std::move(sink) : LogSink(writeToStandardError));
}

struct RecordingLogSink::Lines {
    mutable std::mutex mutex;
    std::string text;
};

RecordingLogSink::RecordingLogSink() : lines_(std::make_shared<Lines>()) {
    previous_ = setLogSink([lines = lines_](std::string_view line) {
        std::lock_guard lock(lines->mutex);
        lines->text.append(line).push_back('\n');
    });
}

RecordingLogSink::~RecordingLogSink() {
    setLogSink(std::move(previous_));
}

std::string RecordingLogSink::text() const {
    std::lock_guard lock(lines_->mutex);
    return lines_->text;
}

void RecordingLogSink::clear() {
    std::lock_guard lock(lines_->mutex);
    lines_->text.clear();
}

} // namespace qvn
