#pragma once
// A file system of a few pages (tmpfs) mounted on a folder of its own, for
// tests of what a store does when the disk is full: fill() takes its last
// byte, empty() gives the room back. Unmounted when the value goes away, so
// it must end before the temporary folder that holds it. Mounting needs
// root; a test skips when mounted() is false.

#include <filesystem>

namespace qvn::testing {

class SmallDisk {
public:
    // Makes `folder` and mounts the file system on it.
    explicit SmallDisk(std::filesystem::path folder);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return folder_ / child; }

    // Writes a filler file until no byte is left.
    void fill() const;
    // Removes the filler file.
    void empty() const;

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

} // namespace qvn::testing
