#pragma once
// The system's one log. Every message of the core goes through logLine(),
// which hands it to the current sink: standard error by default, the app's
// own log once the app routes it there, a recording sink in tests.
//
//   logLine("[QVN] session stopped: quit");

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qvn {

// Receives one line, without its line break. Called from any thread, one
// call at a time.
using LogSink = std::function<void(std::string_view line)>;

// Writes `line` as it stands (callers give the "[QVN] " prefix themselves).
void logLine(std::string_view line);

// Replaces the sink and returns the one it replaced; an empty sink restores
// standard error.
LogSink setLogSink(LogSink sink);

// Keeps every line while it lives, in place of the sink before it.
class RecordingLogSink {
public:
    RecordingLogSink();
    ~RecordingLogSink();
    RecordingLogSink(const RecordingLogSink&) = delete;
    RecordingLogSink& operator=(const RecordingLogSink&) = delete;

    // The lines so far, each followed by a line break.
    std::string text() const;
    void clear();

private:
    struct Lines;
    std::shared_ptr<Lines> lines_;
    LogSink previous_;
};

} // namespace qvn
