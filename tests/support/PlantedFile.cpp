/*
 * Plants a FIFO, a link to /dev/zero or a folder at a path, then checks that code meeting it there
 * doesn't block for good.
 */
#include "support/PlantedFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace qvn::testing {

namespace fs = std::filesystem;

void plant(const fs::path& at, Planted kind) {
    fs::create_directories(at.parent_path());
    switch (kind) {
    case Planted::fifo:
        if (::mkfifo(at.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + at.string());
        return;
    case Planted::linkToDevZero:
        fs::create_symlink("/dev/zero", at);
        return;
    case Planted::folder:
        fs::create_directory(at);
        return;
    }
}

bool finishesWithoutAWriter(const fs::path& path, const std::function<void()>& use) {
    auto running = std::async(std::launch::async, use);
    if (running.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        running.get();
        return true;
    }
    // Opening for writing releases a reader blocked in open, and the close gives it end of file.
    // O_NONBLOCK makes this open fail rather than block when nobody reads.
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    running.wait();
    return false;
}

} // namespace qvn::testing
