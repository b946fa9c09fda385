#pragma once
// The steps of a sheet walked one at a time: which one shows, its dots and
// whether "Back" is offered. The step never leaves 0 … count − 1.

#include <cstddef>
#include <vector>

namespace qvn {

class StepSequence {
public:
    // `count` is at least 1.
    explicit StepSequence(std::size_t count) : count_(count) {}

    std::size_t current() const { return current_; }
    std::size_t count() const { return count_; }
    bool onLast() const { return current_ + 1 == count_; }
    bool showsBack() const { return current_ > 0; }
    // One per step; true for the one shown, drawn wide and amber.
    std::vector<bool> dots() const;

    // One step back; nothing on the first.
    void back();
    // One step on; false on the last, which the caller finishes instead.
    bool forward();

private:
    std::size_t count_;
    std::size_t current_ = 0;
};

} // namespace qvn
