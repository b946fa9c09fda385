#include "QuorvaneApp/State/InstanceStart.hpp"

#include "QuorvaneApp/State/Control/AppControlServer.hpp"
#include "QuorvaneApp/State/Control/ControlRequest.hpp"
#include "QVNCore/Support/Log.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <thread>

namespace qvn {
namespace {

using nlohmann::json;

// "[QVN] Quorvane already runs on <folder> (pid N)"
std::string alreadyRuns(const std::filesystem::path& folder, const InstanceLock& lock) {
    std::string line = "[QVN] Quorvane already runs on " + folder.string();
    if (lock.holder()) line += " (pid " + std::to_string(*lock.holder()) + ")";
    return line;
}

bool succeeded(const std::optional<json>& reply) { return reply && reply->value("ok", false); }

// The running app's dashboard, on the tab it shows; on Status, where a
// dashboard opens, when it has shown none yet.
bool bringDashboardForward(const std::string& socket, std::chrono::milliseconds limit) {
    const std::optional<json> status = askControlSocket(socket, {{"id", "status"}, {"command", "status"}}, limit);
    if (!succeeded(status)) return false;
    const json::json_pointer shown("/result/app/visible_tab");
    const bool named = status->contains(shown) && status->at(shown).is_string();
    const std::string tab = named ? status->at(shown).get<std::string>() : "Status";
    return succeeded(askControlSocket(socket, {{"id", "ui.open"}, {"command", "ui.open"}, {"args", {{"tab", tab}}}},
                                      limit));
}

InstanceStart endWith(int status) { return {std::nullopt, status}; }

} // namespace

InstanceStart startInstance(const std::filesystem::path& configURL, const LaunchMode& mode,
                            const InstancePatience& patience) {
    const std::filesystem::path folder = configURL.parent_path();
    const std::string socket = controlSocketPath(configURL).string();
    const auto deadline = std::chrono::steady_clock::now() + patience.total;
    for (;;) {
        InstanceLock lock = InstanceLock::take(folder);
        if (lock.claim() == InstanceLock::Claim::held) return {std::move(lock), std::nullopt};
        if (lock.claim() == InstanceLock::Claim::unavailable) {
            logLine("[QVN] starting without the one-app check: " + lock.failure());
            return {};
        }
        if (mode.installHelper) {
            logLine(alreadyRuns(folder, lock) + "; quit it before installing the helper this way");
            logLine("[QVN] helper install failed");
            return endWith(1);
        }
        if (bringDashboardForward(socket, patience.perRequest)) {
            logLine(alreadyRuns(folder, lock) + "; its dashboard was brought forward");
            return endWith(0);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            logLine(alreadyRuns(folder, lock) + " and did not answer on " + socket + "; not starting a second one");
            return endWith(1);
        }
        std::this_thread::sleep_for(patience.pause);
    }
}

} // namespace qvn
