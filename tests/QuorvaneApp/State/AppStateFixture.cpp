#include "AppStateFixture.hpp"

#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "platform/LowPowerMode.hpp"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace qvn::testing {

SilentSocket::SilentSocket(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0) {
        throw std::runtime_error("cannot listen on " + path.string());
    }
}

SilentSocket::~SilentSocket() { ::close(fd_); }

int SilentSocket::takeConnections() const {
    int count = 0;
    for (int client = ::accept(fd_, nullptr, nullptr); client >= 0; client = ::accept(fd_, nullptr, nullptr)) {
        ::close(client);
        ++count;
    }
    return count;
}

void AppStateFixture::TearDown() {
    state_.reset();
    executor.runUntilIdle();
    helper_.reset();
    PlatformFixture::TearDown();
}

AppEnvironment AppStateFixture::environment() {
    AppEnvironment environment;
    environment.executor = &executor;
    environment.helperSocketPath = socketPath().string();
    environment.helperTimeoutSeconds = helperTimeoutSeconds;
    environment.configURL = configDir() / "config.json";
    environment.sessionTicks = sessionTicks;
    // The wall clock follows the executor's virtual time.
    environment.clock = [this] {
        return WallTime{} + std::chrono::seconds(1'800'000'000) +
               std::chrono::duration_cast<WallTime::duration>(executor.now() - TimePoint{});
    };
    environment.power = power;
    environment.appListing = appListing;
    environment.coreLoadReaders = [] { return CoreLoadModel::nativeReader(); };
    environment.variables = [this](const std::string& name) -> std::optional<std::string> {
        const auto value = variables.find(name);
        if (value == variables.end()) return std::nullopt;
        return value->second;
    };
    environment.systemLowPowerMode = platform::lowPowerModeEnabled;
    return environment;
}

AppState& AppStateFixture::makeState() {
    state_ = AppState::make(environment());
    return *state_;
}

void AppStateFixture::writeConfig(const nlohmann::json& members) const {
    std::ofstream(configDir() / "config.json") << members.dump();
}

nlohmann::json AppStateFixture::savedConfig() const {
    std::ifstream stream(configDir() / "config.json");
    return stream ? nlohmann::json::parse(stream) : nlohmann::json();
}

void AppStateFixture::startHelper() {
    writeRootFile("etc/sudoers.d/quorvane-app-native-pmset",
                  std::string(::getpwuid(::getuid())->pw_name) + " ALL=(ALL) NOPASSWD: /usr/bin/pmset\n",
                  std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    helper_ = std::make_unique<ChildGroup>(
        std::vector<std::string>{QVN_BUILD_BIN_DIR "/qvn-helper", "--socket", socketPath().string()});
    ManualExecutor blocking;
    const HelperClient client(blocking, socketPath().string());
    ASSERT_TRUE(waitUntil([&] {
        try {
            client.exchange("STATUS");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }));
}

std::optional<std::string> AppStateFixture::sleepDisabled() {
    return pmsetValue(BoundedProcess::run("/usr/bin/pmset", {"-g"}, 10).stdoutText, "SleepDisabled");
}

} // namespace qvn::testing
