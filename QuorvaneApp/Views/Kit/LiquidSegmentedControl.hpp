#pragma once
// The segmented picker over the caller's own option type: a QObject cannot
// be a template, so this maps values onto a SegmentedControl's indices. The
// chosen value lives with the caller, who passes it in with setValue and
// hears every click through onChosen (the selected option's too). A value
// that is none of the options highlights no segment.

#include "QuorvaneApp/State/Kit/SegmentedLook.hpp"
#include "QuorvaneApp/Views/Kit/SegmentedControl.hpp"

#include <functional>
#include <vector>

namespace qvn {

template <typename T>
class LiquidSegmentedControl {
public:
    // `title` gives each option's caption key; the widget belongs to
    // `parent`, or to whoever the caller gives widget() to.
    LiquidSegmentedControl(std::vector<T> options, const std::function<UIText(const T&)>& title, bool compact,
                           QWidget* parent = nullptr)
        : options_(std::move(options)), widget_(new SegmentedControl(titles(options_, title), compact, parent)) {}

    SegmentedControl* widget() const { return widget_; }

    void setValue(const T& value) { widget_->setSelectedIndex(selectedIndex(options_, value)); }

    void onChosen(std::function<void(const T&)> chosen) {
        widget_->setOnChosen([options = options_, chosen = std::move(chosen)](std::size_t index) {
            chosen(options[index]);
        });
    }

private:
    static std::vector<UIText> titles(const std::vector<T>& options, const std::function<UIText(const T&)>& title) {
        std::vector<UIText> result;
        for (const T& option : options) result.push_back(title(option));
        return result;
    }

    std::vector<T> options_;
    SegmentedControl* widget_;
};

} // namespace qvn
