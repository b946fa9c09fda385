#pragma once
// The queue of feedback reports not yet accepted or refused by the
// endpoint: one compact JSON array, oldest first, at most ten entries none
// older than thirty days, in a private file (0600, its folder made 0700)
// that is deleted with its last entry. Every operation is a whole
// read-modify-write of the file; FeedbackStore serialises them.

#include "QVNCore/Services/FeedbackEntry.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace qvn {

class FeedbackOutbox {
public:
    explicit FeedbackOutbox(StateLocation url) : url_(std::move(url)) {}

    const StateLocation& url() const { return url_; }

    // The live entries at `now` (seconds since 1970). A missing, unreadable
    // or undecodable file (one bad entry is enough) reads as empty.
    std::vector<FeedbackEntry> load(double now) const;

    // Queues `entry` at the end, replacing an entry with its id, and drops the
    // oldest beyond ten. Returns the new queue; throws when it cannot save.
    std::vector<FeedbackEntry> append(const FeedbackEntry& entry, double now) const;

    // Throws std::system_error (or JsonError) naming what failed.
    void save(const std::vector<FeedbackEntry>& entries) const;

    // Removes the entries with `id`, judging ages by the current time; the
    // file goes when nothing remains. Throws when it cannot save the rest.
    void remove(const std::string& id) const;

private:
    StateLocation url_;
};

} // namespace qvn
