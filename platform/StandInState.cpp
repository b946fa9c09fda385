#include "platform/StandInState.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qvn::platform {
namespace {

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0) throwErrno("open " + path.string());
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                throwErrno("lock " + path.string());
            }
        }
    }
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

void writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) throwErrno("write");
        written += static_cast<std::size_t>(count);
    }
}

void replaceAtomically(const std::filesystem::path& path, const std::string& bytes) {
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throwErrno("create " + temporary);
    try {
        writeAll(fd, bytes);
        if (::fsync(fd) != 0) throwErrno("sync " + temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw std::system_error(error, std::generic_category(), "rename " + path.string());
    }
}

} // namespace

StandInState::StandInState(const std::filesystem::path& root, const std::string& name)
    : path_(root / "var" / (name + ".json")) {}

nlohmann::json StandInState::read() const {
    std::ifstream stream(path_, std::ios::binary);
    if (!stream) return nlohmann::json::object();
    std::ostringstream text;
    text << stream.rdbuf();
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

void StandInState::update(const std::function<void(nlohmann::json&)>& change) const {
    std::error_code ignored;
    std::filesystem::create_directories(path_.parent_path(), ignored);
    FileLock lock(path_.string() + ".lock");
    auto state = read();
    change(state);
    replaceAtomically(path_, state.dump(2) + "\n");
}

void StandInState::record(const std::string& list, nlohmann::json entry) const {
    update([&](nlohmann::json& state) {
        auto& entries = state[list];
        if (!entries.is_array()) entries = nlohmann::json::array();
        entries.push_back(std::move(entry));
    });
}

} // namespace qvn::platform
