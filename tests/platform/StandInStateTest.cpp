#include "platform/StandInState.hpp"

#include "platform/Descriptors.hpp"
#include "support/TempDir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qvn::platform {
namespace {

// What a watcher of the folder reads: each event's kind and name.
std::vector<std::pair<std::uint32_t, std::string>> eventsOf(int changes) {
    std::vector<std::pair<std::uint32_t, std::string>> events;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (ssize_t length; (length = ::read(changes, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            events.emplace_back(event.mask, event.len > 0 ? std::string(buffer.data() + offset + sizeof event) : "");
            offset += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return events;
}

// Every stand-in's state shares var/, which pollers watch: a write that
// took its lock and made its new file there woke each of them four times.
TEST(StandInState, AWriteShowsInItsFolderOnlyAsTheMovesThatEndIt) {
    const testing::TempDir root;
    const StandInState state(root.path(), "workspace", FileSync::none);
    state.update([](nlohmann::json& stored) { stored["frontmost"] = 1; });
    const FileDescriptor changes(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // Every change a watcher may wait for; reads of the state are no change.
    const std::uint32_t changed =
        IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    ASSERT_GE(::inotify_add_watch(changes.get(), (root / "var").c_str(), changed), 0);

    state.update([](nlohmann::json& stored) { stored["frontmost"] = 2; });
    const auto events = eventsOf(changes.get());
    ASSERT_FALSE(events.empty());
    for (const auto& [kind, name] : events) {
        EXPECT_TRUE(kind == IN_MOVED_TO || kind == IN_MOVED_FROM) << kind;
        EXPECT_EQ(name, "workspace.json");
    }
    EXPECT_EQ(state.read().value("frontmost", 0), 2);
}

// A read ends at the first one that comes back short; a state that fills
// several comes back whole, also one that ends right at a read's edge.
TEST(StandInState, AStateLongerThanOneReadComesBackWhole) {
    const testing::TempDir root;
    const StandInState state(root.path(), "workspace", FileSync::none);
    for (const std::size_t size : {std::size_t{65536 * 3}, std::size_t{65536 - 17}}) {
        const std::string note(size, 'x');
        state.update([&](nlohmann::json& stored) { stored["note"] = note; });
        EXPECT_EQ(state.read().value("note", std::string()), note) << size;
    }
}

} // namespace
} // namespace qvn::platform
