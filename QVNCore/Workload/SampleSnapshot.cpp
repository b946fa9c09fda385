#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <atomic>

namespace qvn {

const std::vector<SampledApp>& SampledApps::list() const {
    static const std::vector<SampledApp> none;
    return apps_ ? *apps_ : none;
}

std::vector<SampledApp>& SampledApps::edit() {
    if (!apps_) {
        apps_ = std::make_shared<std::vector<SampledApp>>();
    } else if (apps_.use_count() > 1) {
        apps_ = std::make_shared<std::vector<SampledApp>>(*apps_);
    }
    return *apps_;
}

void SampledApps::take(std::vector<SampledApp>& apps) {
    if (apps_ && apps_.use_count() == 1) {
        // The last other holder may have let go on another thread: its
        // reads of the list come before the writes that follow.
        std::atomic_thread_fence(std::memory_order_acquire);
        apps_->swap(apps);
    } else {
        apps_ = std::make_shared<std::vector<SampledApp>>(apps);
    }
}

} // namespace qvn
