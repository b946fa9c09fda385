/*
 * Keeps unsent feedback entries in one JSON file by reading the whole queue, changing it in memory
 * and writing it back. Loading filters by age and count without touching the file; append and
 * remove start from that filtered list, so their writes also drop expired entries from disk. No
 * lock is taken here, so callers must run the operations on one file one at a time.
 */
#include "QVNCore/Services/FeedbackOutbox.hpp"

#include "QVNCore/Services/FeedbackRules.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/SetAside.hpp"
#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qvn {
namespace {

std::vector<FeedbackEntry> readQueue(const StateLocation& url) {
    const std::optional<std::string> bytes = readStoreFile(url, "feedback outbox");
    if (!bytes) return {};
    try {
        const nlohmann::json array = parseJson(*bytes);
        if (!array.is_array()) return {};
        return array.get<std::vector<FeedbackEntry>>();
    } catch (const std::exception&) {
        return {};
    }
}

void keepNewest(std::vector<FeedbackEntry>& entries) {
    if (entries.size() > FeedbackRules::maxQueuedEntries) {
        // Oldest means first in the list, whatever createdAt says: of 12 entries the first 2 go.
        entries.erase(entries.begin(), entries.end() - FeedbackRules::maxQueuedEntries);
    }
}

void removeId(std::vector<FeedbackEntry>& entries, const std::string& id) {
    std::erase_if(entries, [&](const FeedbackEntry& entry) { return entry.id == id; });
}

} // namespace

std::vector<FeedbackEntry> FeedbackOutbox::load(double now) const {
    std::vector<FeedbackEntry> entries = readQueue(url_);
    const double oldest = now - FeedbackRules::maxQueueAgeSeconds;
    // An entry exactly at the age limit stays, and so does one dated after `now`.
    std::erase_if(entries, [&](const FeedbackEntry& entry) { return entry.createdAt < oldest; });
    keepNewest(entries);
    return entries;
}

std::vector<FeedbackEntry> FeedbackOutbox::append(const FeedbackEntry& entry, double now) const {
    std::vector<FeedbackEntry> entries = load(now);
    // Removing first moves a resubmitted id to the end instead of listing it twice. With ten live
    // entries and a new id the list reaches eleven, and keepNewest drops the first.
    removeId(entries, entry.id);
    entries.push_back(entry);
    keepNewest(entries);
    save(entries);
    return entries;
}

// Through the state files' one writer, so a queue too large for the next
// start to read is refused rather than lost whole there.
void FeedbackOutbox::save(const std::vector<FeedbackEntry>& entries) const {
    saveStateFile(url_, toCompactJson(nlohmann::json(entries)));
}

void FeedbackOutbox::remove(const std::string& id) const {
    std::vector<FeedbackEntry> entries = load(currentSecondsSince1970());
    removeId(entries, id);
    if (!entries.empty()) {
        save(entries);
        return;
    }
    removeStateFile(url_);
}

} // namespace qvn
