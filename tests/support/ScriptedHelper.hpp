#pragma once
// A helper socket served from a thread of the test, in place of qvn-helper.

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvn::testing {

// It records each request and answers with the reply set for its word; a
// word without one gets no answer, so the client waits until its time-out.
class ScriptedHelper {
public:
    ScriptedHelper(const std::filesystem::path& path, std::map<std::string, std::string> replies);
    ~ScriptedHelper();
    ScriptedHelper(const ScriptedHelper&) = delete;
    ScriptedHelper& operator=(const ScriptedHelper&) = delete;

    // The requests so far, in order.
    std::vector<std::string> requests() const;

private:
    void serve();
    void answer(int client);

    std::filesystem::path path_;
    int fd_;
    std::map<std::string, std::string> replies_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<int> unanswered_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace qvn::testing
