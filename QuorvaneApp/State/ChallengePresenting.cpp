#include "QuorvaneApp/State/ChallengePresenting.hpp"

#include <utility>

namespace qvn {

ChallengePresenting::Factory RecordingChallengePresenter::factory() {
    return [] { return std::make_unique<RecordingChallengePresenter>(); };
}

void RecordingChallengePresenter::present(Request request) {
    presentedKeys_.push_back(request.key);
    open_ = std::move(request);
}

void RecordingChallengePresenter::dismiss() { open_.reset(); }

std::optional<std::string> RecordingChallengePresenter::openKey() const {
    if (!open_) return std::nullopt;
    return open_->key;
}

void RecordingChallengePresenter::pass() {
    if (!open_) return;
    const std::function<void()> onPass = std::move(open_->onPass);
    open_.reset();
    if (onPass) onPass();
}

void RecordingChallengePresenter::giveUp() {
    if (!open_) return;
    const std::function<void()> onGiveUp = std::move(open_->onGiveUp);
    open_.reset();
    if (onGiveUp) onGiveUp();
}

} // namespace qvn
