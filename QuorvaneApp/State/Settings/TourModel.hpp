#pragma once
// The tour without its widgets: three pages (symbol, title, body), their
// dots and buttons, and the current tour marked seen when the user ends it.
// Each sheet makes a new model, so it opens on the first page. Main
// executor only.

#include "QuorvaneApp/State/Settings/StepSequence.hpp"
#include "QuorvaneApp/State/UIText.hpp"

#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

namespace qvn {

class SessionControl;

struct TourPage {
    std::string_view symbol;
    UIText title;
    UIText body;

    bool operator==(const TourPage&) const = default;
};

const std::vector<TourPage>& tourPages();

// A page change eases out over this long, unless low motion is on; then
// the page and the dots change at once.
inline constexpr std::chrono::milliseconds kTourPageChange{180};

class TourModel {
public:
    // `hide` clears the flag that presents the sheet; `dismiss` closes it.
    TourModel(SessionControl& session, std::function<void()> hide, std::function<void()> dismiss);

    const StepSequence& steps() const { return steps_; }
    const TourPage& page() const { return tourPages().at(steps_.current()); }
    // "Continue", or "Start exploring" on the last page.
    UIText primaryTitle() const;

    void back() { steps_.back(); }
    // On the last page, finish.
    void advance();
    // "Skip" and the last page's button: marked seen, then dismissed.
    void finish();
    // The user ended the tour ("Skip", the last page, the sheet's close or
    // Escape): it is seen and its flag cleared. Saves nothing when the
    // current tour was seen already. A sheet only hidden, with the
    // dashboard or by a window manager, has not ended.
    void markSeen();

private:
    SessionControl& session_;
    std::function<void()> hide_;
    std::function<void()> dismiss_;
    StepSequence steps_{3};
};

} // namespace qvn
