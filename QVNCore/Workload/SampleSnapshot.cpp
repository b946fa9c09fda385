#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <atomic>
#include <cstddef>

namespace qvn {

void copyApps(const std::vector<SampledApp>& from, std::vector<SampledApp>& into) {
    into.resize(from.size());
    for (std::size_t index = 0; index < from.size(); ++index) {
        // An identifier is assigned into a text too, not copied into a new one.
        if (from[index].bundleId && !into[index].bundleId) into[index].bundleId.emplace();
        into[index] = from[index];
    }
}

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
        apps_ = std::make_shared<std::vector<SampledApp>>();
        copyApps(apps, *apps_);
    }
}

void SampledApps::assign(const std::vector<SampledApp>& apps) {
    if (apps_ && apps_.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);
    } else {
        apps_ = std::make_shared<std::vector<SampledApp>>();
    }
    copyApps(apps, *apps_);
}

} // namespace qvn
