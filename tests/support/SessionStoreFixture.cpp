#include "support/SessionStoreFixture.hpp"

#include <fstream>
#include <stdexcept>

namespace qvn::testing {

namespace {
// An arbitrary fixed moment, so that runs are repeatable.
const WallTime kWallStart = WallTime{} + std::chrono::seconds(1'800'000'000);
} // namespace

Task<void> RecordingNotifier::notify(std::string title, std::string body) {
    posted.emplace_back(std::move(title), std::move(body));
    if (failing) throw std::runtime_error("notifications are off");
    co_return;
}

std::vector<std::string> RecordingNotifier::titles() const {
    std::vector<std::string> result;
    for (const auto& notice : posted) result.push_back(notice.first);
    return result;
}

void SessionStoreFixture::TearDown() {
    // The store's tasks end once cancelled; they need the executor for that.
    store_.reset();
    executor.runUntilIdle();
    // Released while the private platform root is still the one in use.
    display->setDisplayAwake(false, {});
    PlatformFixture::TearDown();
}

nlohmann::json SessionStoreFixture::savedConfig() const {
    std::ifstream stream(configPath());
    if (!stream) return nullptr;
    return nlohmann::json::parse(stream);
}

void SessionStoreFixture::writeConfig(const nlohmann::json& members) const {
    std::filesystem::create_directories(configPath().parent_path());
    std::ofstream(configPath()) << members.dump();
}

SessionStore& SessionStoreFixture::makeStore(double graceDuration, bool automaticallyTicks) {
    store_.reset();
    executor.runUntilIdle();
    store_ = SessionStore::create(executor, {helper, configPath(), power, display, notifier,
                                             [this] { return wallNow(); }, graceDuration, automaticallyTicks});
    store_->setOnChange([this](const SessionSnapshot& snapshot) { published.push_back(snapshot); });
    return *store_;
}

WallTime SessionStoreFixture::wallNow() const {
    return kWallStart + std::chrono::duration_cast<WallTime::duration>(executor.now() - TimePoint{}) + wallShift_;
}

} // namespace qvn::testing
