#pragma once
// Runs a function once on the next pass of the event loop, however often it
// is asked for before then: a view that follows several published fields
// rebuilds once for a burst of changes. The run is queued on the owner, so
// it is dropped when the owner goes first.

#include <QObject>

#include <functional>
#include <utility>

namespace qvn {

class OncePerPass {
public:
    OncePerPass(QObject& owner, std::function<void()> run) : owner_(owner), run_(std::move(run)) {}
    OncePerPass(const OncePerPass&) = delete;
    OncePerPass& operator=(const OncePerPass&) = delete;

    void request();

private:
    QObject& owner_;
    std::function<void()> run_;
    bool pending_ = false;
};

} // namespace qvn
