#include "QVNCore/Workload/SampleSnapshot.hpp"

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

} // namespace qvn
