#pragma once
// Things that are not regular files, planted where the system expects one
// of its own files: what another program or account could leave there.

#include <array>
#include <filesystem>
#include <functional>

namespace qvn::testing {

enum class Planted { fifo, linkToDevZero, folder };

struct PlantedCase {
    const char* name;
    Planted kind;
};

inline constexpr std::array<PlantedCase, 3> kNotRegularFiles{
    {{"a FIFO", Planted::fifo}, {"a link to /dev/zero", Planted::linkToDevZero}, {"a folder", Planted::folder}}};

void plant(const std::filesystem::path& at, Planted kind);

// Runs `use` on another thread; true when it finished within a bounded
// wait. When it did not, a FIFO at `path` is opened and closed for writing
// so that a reader stuck on it ends and the test fails instead of hanging.
bool finishesWithoutAWriter(const std::filesystem::path& path, const std::function<void()>& use);

} // namespace qvn::testing
