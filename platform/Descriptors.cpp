#include "platform/Descriptors.hpp"

#include <unistd.h>

#include <cerrno>

namespace qvn::platform {

std::string readToEnd(int fd) {
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return bytes;
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
}

} // namespace qvn::platform
