#include "QVNCore/Workload/FrozenEntry.hpp"

#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/SetAside.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

namespace qvn {

namespace {

std::optional<std::vector<pid_t>> pidsOf(const nlohmann::json& entry) {
    const auto member = entry.find("pids");
    if (member == entry.end() || !member->is_array()) return std::nullopt;
    std::vector<pid_t> pids;
    for (const nlohmann::json& element : *member) {
        const auto pid = checkedInteger<std::int32_t>(element);
        if (!pid) return std::nullopt;
        pids.push_back(*pid);
    }
    return pids;
}

std::int64_t integerOrZero(const nlohmann::json& entry, const char* key) {
    const auto member = entry.find(key);
    if (member == entry.end()) return 0;
    return checkedInteger<std::int64_t>(*member).value_or(0);
}

nlohmann::json readObject(const std::filesystem::path& location) {
    const std::optional<std::string> bytes = readStoreFile(location, "list of frozen apps");
    if (!bytes) return nullptr;
    try {
        return parseJson(*bytes);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

FrozenApps loadFrozen(const std::filesystem::path& location) {
    const nlohmann::json document = readObject(location);
    FrozenApps apps;
    if (!document.is_object()) return apps;
    for (const auto& [name, entry] : document.items()) {
        if (!entry.is_object()) continue;
        std::optional<std::vector<pid_t>> pids = pidsOf(entry);
        if (!pids) continue;
        apps[name] = FrozenEntry{std::move(*pids), integerOrZero(entry, "at"), integerOrZero(entry, "memMB")};
    }
    return apps;
}

void saveFrozen(const FrozenApps& apps, const std::filesystem::path& location) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [name, entry] : apps) {
        document[name] = {{"at", entry.at}, {"memMB", entry.memMB}, {"pids", entry.pids}};
    }
    try {
        saveStateFile(location, toPrettyJson(document));
    } catch (const std::exception&) {
    }
}

} // namespace qvn
