/*
 * Keeps each power assertion as a JSON file in a folder under the platform root, where processes
 * that share the root can list it. Creating one records the owner's pid and start time under a
 * random id, and releasing it deletes the file of that id. Listing compares each entry with the
 * live process and deletes those whose owner is gone or that cannot be read. No lock is taken: an
 * exclusive hard link keeps ids unique and entries whole.
 */
#include "platform/PowerAssertions.hpp"

#include "platform/Descriptors.hpp"
#include "platform/Libproc.hpp"
#include "platform/PlatformRoot.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

fs::path registryFolder() { return platformRoot() / "var" / "power-assertions"; }

fs::path entryPath(IOPMAssertionID id) {
    return registryFolder() / (std::to_string(id) + ".json");
}

// The start time of a live process in microseconds since 1970; it tells a
// live owner from a later process that reuses its pid.
std::optional<std::uint64_t> liveStartMicroseconds(pid_t pid) {
    BsdShortInfo state{};
    // A zombie still holds its pid but has ended, so it counts as gone.
    if (proc_pidinfo(pid, PROC_PIDT_SHORTBSDINFO, 0, &state, sizeof state) != sizeof state ||
        state.pbsi_status == kRunStateZombie) {
        return std::nullopt;
    }
    BsdInfo info{};
    if (proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof info) != sizeof info) return std::nullopt;
    // Both parts join into one number: 1700000000 s and 250000 µs give 1700000000250000.
    return info.pbi_start_tvsec * 1'000'000 + info.pbi_start_tvusec;
}

double secondsSince1970() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

IOPMAssertionID randomID() {
    static thread_local std::mt19937 generator(std::random_device{}());
    // Starts at 1 because IOPMAssertionRelease rejects 0 as an id.
    std::uniform_int_distribution<IOPMAssertionID> distribution(1, 0x7fffffff);
    return distribution(generator);
}

// Publishes `text` under `target` only when no entry of that name exists:
// the entry is written to a private file first and then hard-linked, so a
// reader never sees half an entry and two creators never share an id.
enum class Publication { published, nameTaken, failed };

Publication publishExclusively(const fs::path& target, const std::string& text) {
    // Placed beside the target because a hard link cannot cross file systems. The name has no
    // .json extension, so listPowerAssertions passes over it.
    std::string temporary = (target.parent_path() / ".assertion-XXXXXX").string();
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.isOpen()) return Publication::failed;
    // The close is checked as well, since some file systems report a failed write only then.
    const bool complete = writeAll(file.get(), text) == 0 && ::fsync(file.get()) == 0 && file.close() == 0;
    Publication result = Publication::failed;
    if (complete) {
        // Unlike a rename, link fails with EEXIST instead of replacing an existing entry.
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            result = Publication::published;
        } else if (errno == EEXIST) {
            result = Publication::nameTaken;
        }
    }
    ::unlink(temporary.c_str());
    return result;
}

std::optional<PowerAssertionEntry> readLiveEntry(const fs::path& path) {
    std::ifstream file(path);
    // With exceptions turned off, broken text gives a discarded value, which is no object and so
    // counts as unreadable.
    const auto json = nlohmann::json::parse(file, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    try {
        PowerAssertionEntry entry{json.at("id").get<IOPMAssertionID>(), json.at("pid").get<pid_t>(),
                                  json.at("type").get<std::string>(), json.at("name").get<std::string>(),
                                  json.at("created").get<double>()};
        // An empty optional equals no number, so this one comparison turns away both a dead owner
        // and a later process with the same pid.
        if (liveStartMicroseconds(entry.ownerPid) != json.at("pidStart").get<std::uint64_t>()) {
            return std::nullopt;
        }
        return entry;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

IOReturn IOPMAssertionCreateWithName(std::string_view type, std::uint32_t level, std::string_view name,
                                     IOPMAssertionID* assertionID) {
    if (assertionID == nullptr || type.empty()) return kIOReturnBadArgument;
    const auto ownerStart = liveStartMicroseconds(::getpid());
    std::error_code error;
    fs::create_directories(registryFolder(), error);
    if (!ownerStart || error) return kIOReturnError;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const IOPMAssertionID id = randomID();
        const nlohmann::json entry = {{"id", id},
                                      {"pid", ::getpid()},
                                      {"pidStart", *ownerStart},
                                      {"type", std::string(type)},
                                      {"name", std::string(name)},
                                      {"level", level},
                                      {"created", secondsSince1970()}};
        switch (publishExclusively(entryPath(id), entry.dump())) {
        case Publication::published:
            *assertionID = id;
            return kIOReturnSuccess;
        case Publication::nameTaken:
            // Continues the for loop with a fresh id; after eight taken names in a row the call
            // gives up with kIOReturnError.
            continue;
        case Publication::failed:
            return kIOReturnError;
        }
    }
    return kIOReturnError;
}

IOReturn IOPMAssertionRelease(IOPMAssertionID assertionID) {
    if (assertionID == 0) return kIOReturnBadArgument;
    std::error_code error;
    // remove returns false for a missing file as well as for an error, so releasing the same id
    // twice gives kIOReturnBadArgument the second time.
    return fs::remove(entryPath(assertionID), error) ? kIOReturnSuccess : kIOReturnBadArgument;
}

std::vector<PowerAssertionEntry> listPowerAssertions() {
    std::vector<PowerAssertionEntry> entries;
    std::error_code error;
    // A registry folder that does not exist sets error and gives an empty range, so the list is
    // simply empty.
    for (const auto& item : fs::directory_iterator(registryFolder(), error)) {
        if (item.path().extension() != ".json") continue;
        if (auto entry = readLiveEntry(item.path())) {
            entries.push_back(std::move(*entry));
        } else {
            // The owner is gone (or the entry is unreadable): drop it so the
            // registry does not grow with dead processes.
            fs::remove(item.path(), error);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.ownerPid != b.ownerPid ? a.ownerPid < b.ownerPid : a.createdAt < b.createdAt;
    });
    return entries;
}

} // namespace qvn::platform
