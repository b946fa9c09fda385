/*
 * Keeps at most one challenge request open and drives the panel that draws it. Both answers take
 * one path, which closes the request before its callback runs.
 */
#include "QuorvaneApp/State/ChallengePresenting.hpp"

#include <utility>

namespace qvn {

ChallengePresenting::ChallengePresenting(std::unique_ptr<ChallengeShowing> panel) : panel_(std::move(panel)) {}

ChallengePresenting::~ChallengePresenting() = default;

void ChallengePresenting::present(Request request) {
    dismiss();
    open_ = std::move(request);
    panel_->show(*open_);
}

void ChallengePresenting::dismiss() {
    if (!open_) return;
    // Cleared before the panel closes, so an answer arriving from within close() finds nothing
    // open and does nothing.
    open_.reset();
    panel_->close();
}

std::optional<std::string> ChallengePresenting::openKey() const {
    if (!open_) return std::nullopt;
    return open_->key;
}

void ChallengePresenting::bringToFront() {
    if (open_) panel_->raise();
}

void ChallengePresenting::pass() { answer(&Request::onPass); }

void ChallengePresenting::giveUp() { answer(&Request::onGiveUp); }

void ChallengePresenting::answer(std::function<void()> Request::*callback) {
    if (!open_) return;
    // Moved into a local first, because dismiss() destroys the request that holds it.
    const std::function<void()> action = std::move((*open_).*callback);
    dismiss();
    if (action) action();
}

ChallengePresenting::Factory RecordingChallengePanel::factory() {
    return [] { return std::make_unique<ChallengePresenting>(std::make_unique<RecordingChallengePanel>()); };
}

} // namespace qvn
