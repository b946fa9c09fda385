/*
 * A Unix socket is bound and listening before the thread starts, so a client can connect as soon
 * as the constructor returns. The thread takes one connection at a time, reads it to its end,
 * records the word and looks up its reply. The mutex guards only the recorded requests, the part a
 * test reads while the thread runs.
 */
#include "support/ScriptedHelper.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace qvn::testing {

ScriptedHelper::ScriptedHelper(const std::filesystem::path& path, std::map<std::string, std::string> replies)
    : path_(path), fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)), replies_(std::move(replies)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0) {
        throw std::runtime_error("cannot listen on " + path.string());
    }
    thread_ = std::thread([this] { serve(); });
}

ScriptedHelper::~ScriptedHelper() {
    stopping_ = true;
    thread_.join();
    // The join comes first, so the thread can no longer add to this list or use the listening
    // socket.
    for (const int client : unanswered_) ::close(client);
    ::close(fd_);
    std::filesystem::remove(path_);
}

std::vector<std::string> ScriptedHelper::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

void ScriptedHelper::serve() {
    while (!stopping_) {
        pollfd waiting{fd_, POLLIN, 0};
        // The 20 ms limit lets the loop see stopping_ even when no client comes.
        if (::poll(&waiting, 1, 20) != 1) continue;
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client >= 0) answer(client);
    }
}

// The client half-closes after its word.
void ScriptedHelper::answer(int client) {
    std::string word;
    char buffer[256];
    for (ssize_t count = ::read(client, buffer, sizeof buffer); count > 0; count = ::read(client, buffer, sizeof buffer)) {
        word.append(buffer, static_cast<std::size_t>(count));
    }
    {
        // Recorded before the reply goes out, so a client that has its reply finds its request in
        // requests().
        const std::lock_guard lock(mutex_);
        requests_.push_back(word);
    }
    const auto reply = replies_.find(word);
    if (reply == replies_.end()) {
        // Kept open until destruction, since closing now would show the client an end of stream
        // instead of silence.
        unanswered_.push_back(client);
        return;
    }
    if (::send(client, reply->second.data(), reply->second.size(), MSG_NOSIGNAL) < 0) {
        // The client gave up, or read no more of a long reply; it reports
        // that itself.
    }
    ::close(client);
}

} // namespace qvn::testing
