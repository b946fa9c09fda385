/*
 * Keeps a capped log of decisions, one JSON object per line. append() prepares the folder, encodes
 * the entry, writes it at the end, then reads the file back and lets trim() rewrite it if a cap is
 * exceeded. recent() reads the same file under the same lock, so within one DecisionLog object it
 * does not meet a half-finished append. Failures to encode, open, write or trim are swallowed, so
 * logging does not stop the caller.
 */
#include "QVNCore/KeepAwake/DecisionLog.hpp"

#include "QVNCore/Support/ConfigFolder.hpp"
#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/Folders.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/JsonMembers.hpp"
#include "QVNCore/Support/SetAside.hpp"
#include "platform/StateFiles.hpp"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace qvn {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Line breaks inside JSON strings are escaped, so the added newline is the only one and an entry
// stays on a single line, which readEntries() and trim() depend on.
std::string encodedLine(const DecisionEntry& entry) {
    return toCompactJson(nlohmann::json(entry)) + "\n";
}

// A blank, damaged or incomplete line gives nothing instead of throwing, so the entries around it
// can still be read.
std::optional<DecisionEntry> readLine(std::string_view piece) {
    const std::size_t start = piece.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return std::nullopt;
    try {
        const nlohmann::json value = parseJson(piece.substr(start));
        return value.get<DecisionEntry>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<DecisionEntry> readEntries(std::string_view contents) {
    std::vector<DecisionEntry> entries;
    while (!contents.empty()) {
        // Without a newline find() returns npos, and the minimum turns that into the rest of the
        // text, so a last line that was not terminated is still read.
        const std::size_t end = std::min(contents.find('\n'), contents.size());
        if (auto entry = readLine(contents.substr(0, end))) entries.push_back(std::move(*entry));
        // Clamped because end + 1 goes one past the end on an unterminated last line: for "b", end
        // is 1 and 2 would be removed from a view of length 1.
        contents.remove_prefix(std::min(end + 1, contents.size()));
    }
    return entries;
}

std::optional<std::string> readContents(const StateLocation& url) { return readStoreFile(url, "decision log"); }

// Appending refuses anything but a plain file; such an entry is set aside
// once and the log goes on in a fresh file.
platform::FileDescriptor openLog(const StateLocation& url) {
    int error = 0;
    const platform::FileAt at = url.at();
    platform::FileDescriptor file = platform::openForAppend(at, {kFileMode, true}, error);
    struct stat status {};
    // Looks at the entry itself, not at what a link points to, so a symbolic link counts as
    // something other than a plain file. If the entry is missing or is a plain file, the failure
    // has another cause and the closed descriptor is returned as it is.
    if (file.isOpen() || ::fstatat(at.folder, at.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISREG(status.st_mode)) {
        return file;
    }
    setAsideUnreadable(url, "decision log", std::generic_category().message(error));
    return platform::openForAppend(at, {kFileMode, true}, error);
}

// The folder of a log by path is made (0700) when missing; a held folder is
// there or gone, and is never made again.
bool folderReady(const StateLocation& url) {
    if (url.heldFolder() != nullptr) return true;
    const std::filesystem::path folder = url.path().parent_path();
    // A truthy result means failure. The mode is then set explicitly, which also tightens a folder
    // that already existed with wider permissions.
    if (createFolders(folder, kFolderMode)) return false;
    ::chmod(folder.c_str(), kFolderMode);
    return true;
}

// The newest lines that fit both caps, oldest first. Stops at the first line
// that does not fit rather than skipping it for an older, smaller one.
std::string keptLines(const std::vector<DecisionEntry>& entries, std::int64_t maxEntries, std::int64_t maxBytes) {
    std::vector<std::string> kept;
    std::int64_t total = 0;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (static_cast<std::int64_t>(kept.size()) >= maxEntries) break;
        std::string line = encodedLine(*entry);
        // Counts the newline too. With a cap of 250 bytes and lines of 100, the newest two make
        // 200 and the third would make 300, so two are kept.
        total += static_cast<std::int64_t>(line.size());
        if (total > maxBytes) break;
        kept.push_back(std::move(line));
    }
    std::string contents;
    // The lines were gathered newest first; walking them backwards restores the order of the file.
    for (auto line = kept.rbegin(); line != kept.rend(); ++line) contents += *line;
    return contents;
}

} // namespace

void to_json(nlohmann::json& json, const DecisionEntry& entry) {
    json = nlohmann::json{{"ts", entry.ts}, {"actor", entry.actor}, {"action", entry.action}};
    if (entry.intent) json["intent"] = *entry.intent;
    if (entry.state) json["state"] = *entry.state;
    if (entry.reason) json["reason"] = *entry.reason;
    if (entry.holders) json["holders"] = *entry.holders;
}

void from_json(const nlohmann::json& json, DecisionEntry& entry) {
    if (!json.is_object()) throw JsonError("a decision is not an object");
    const auto required = [](auto value, const char* key) {
        if (!value) throw JsonError(std::string("\"") + key + "\" is missing");
        return *value;
    };
    // Filled separately and moved over at the end, so a missing or mistyped member throws without
    // changing the caller's entry.
    DecisionEntry read;
    read.ts = required(optionalInteger<std::int64_t>(json, "ts"), "ts");
    read.actor = required(optionalString(json, "actor"), "actor");
    read.action = required(optionalString(json, "action"), "action");
    read.intent = optionalString(json, "intent");
    read.state = optionalString(json, "state");
    read.reason = optionalString(json, "reason");
    read.holders = optionalInteger<std::int64_t>(json, "holders");
    entry = std::move(read);
}

std::filesystem::path DecisionLog::defaultURL() {
    return configFolder() / "decisions.jsonl";
}

// Caps below one are raised to one, so a zero or negative setting does not turn into a log that
// can hold nothing.
DecisionLog::DecisionLog(StateLocation url, std::int64_t maxEntries, std::int64_t maxBytes)
    : url_(std::move(url)), maxEntries_(std::max<std::int64_t>(1, maxEntries)),
      maxBytes_(std::max<std::int64_t>(1, maxBytes)) {}

void DecisionLog::append(const DecisionEntry& entry) {
    const std::lock_guard guard(lock_);
    if (!folderReady(url_)) return;

    std::string line;
    try {
        line = encodedLine(entry);
    } catch (const std::exception&) {
        return;
    }
    const platform::FileDescriptor file = openLog(url_);
    if (!file.isOpen()) return;
    if (platform::writeAll(file.get(), line) == 0) {
        // Trimming follows only a complete write, and works on the file as read back, so entries
        // from earlier runs count towards the caps.
        if (const auto contents = readContents(url_)) trim(*contents);
    }
}

// Expects lock_ to be held by append(). A rewrite also drops lines that cannot be read, since only
// parsed entries are encoded again.
void DecisionLog::trim(const std::string& contents) const {
    const auto lines = std::count(contents.begin(), contents.end(), '\n');
    if (static_cast<std::int64_t>(contents.size()) <= maxBytes_ && lines <= maxEntries_) return;
    try {
        writeFileAtomically(url_.at(), keptLines(readEntries(contents), maxEntries_, maxBytes_),
                            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    } catch (const std::exception&) {
        // The new entry is already in the file, so a failed rewrite costs only space; the next
        // append tries again.
        return;
    }
}

std::vector<DecisionEntry> DecisionLog::recent(std::int64_t limit) const {
    if (limit < 1) return {};
    const std::lock_guard guard(lock_);
    const auto contents = readContents(url_);
    if (!contents) return {};
    std::vector<DecisionEntry> entries = readEntries(*contents);
    if (static_cast<std::int64_t>(entries.size()) > limit) {
        // Entries are oldest first, so the surplus goes from the front: with 5 entries and a limit
        // of 2, the first 3 are erased.
        entries.erase(entries.begin(), entries.end() - limit);
    }
    return entries;
}

} // namespace qvn
