#pragma once
// A Unix-socket server run by another account (nobody), as a squatter on a
// shared path would be: it answers one connection with a fixed reply. Needs
// root to switch accounts; the folder of `path` must let nobody create the
// socket file.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace qvn::testing {

class ForeignAccountServer {
public:
    ForeignAccountServer(const std::filesystem::path& path, std::string reply);
    // Kills and reaps the server.
    ~ForeignAccountServer();
    ForeignAccountServer(const ForeignAccountServer&) = delete;
    ForeignAccountServer& operator=(const ForeignAccountServer&) = delete;

    // Whether the server got as far as listening.
    bool listening() const { return listening_; }

private:
    pid_t pid_ = -1;
    bool listening_ = false;
};

} // namespace qvn::testing
