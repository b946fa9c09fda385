// The install of the platform root, for the form the installer's script
// uses: "install -m MODE -o OWNER -g GROUP SOURCE DESTINATION". It copies
// only to a destination inside the platform root, replacing it in one step
// with the mode set for real; owner and group are recorded in
// var/install.json, since this machine has no such accounts to give.

#include "platform/AtomicFile.hpp"
#include "platform/Descriptors.hpp"
#include "platform/PathMapping.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <charconv>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

struct Request {
    mode_t mode = 0755;
    std::string modeText = "0755";
    std::string owner;
    std::string group;
    fs::path source;
    fs::path destination;
};

constexpr const char* kUsage = "usage: install [-m mode] [-o owner] [-g group] file destination";

std::optional<mode_t> octalMode(const std::string& text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 8);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 07777) return std::nullopt;
    return static_cast<mode_t>(value);
}

std::optional<Request> parse(int argc, char** argv) {
    Request request;
    int at = 1;
    for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
        const std::string option = argv[at];
        const std::string value = argv[at + 1];
        if (option == "-m") {
            const auto mode = octalMode(value);
            if (!mode) throw std::runtime_error("invalid file mode: " + value);
            request.mode = *mode;
            request.modeText = value;
        } else if (option == "-o") {
            request.owner = value;
        } else if (option == "-g") {
            request.group = value;
        } else {
            return std::nullopt;
        }
    }
    if (argc - at != 2) return std::nullopt;
    request.source = argv[at];
    request.destination = argv[at + 1];
    return request;
}

// The folder the file lands in, with every link followed, must lie in the
// root, and the root must not be the machine's own.
void requireInsideRoot(const fs::path& destination) {
    const fs::path root = fs::canonical(qvn::platform::platformRoot());
    if (root == root.root_path()) throw std::runtime_error("the platform root is the machine's own root");
    const fs::path folder = fs::canonical(fs::absolute(destination).parent_path());
    if (!qvn::platform::isPathWithin(folder, root) || destination.filename().empty() ||
        destination.filename() == "..") {
        throw std::runtime_error(destination.string() + ": outside the platform root " + root.string());
    }
    if (fs::is_directory(fs::symlink_status(destination))) {
        throw std::runtime_error(destination.string() + ": is a directory");
    }
}

std::string contentOf(const fs::path& source) {
    std::string bytes;
    if (const int error = qvn::platform::readWholeFile(source, bytes); error != 0) {
        throw std::runtime_error(source.string() + ": " + std::strerror(error));
    }
    return bytes;
}

void copyInPlace(const Request& request) {
    try {
        qvn::platform::writeFileAtomically(request.destination, contentOf(request.source), fs::perms(request.mode));
    } catch (const std::system_error& error) {
        throw std::runtime_error(request.destination.string() + ": " + std::strerror(error.code().value()));
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        const auto request = parse(argc, argv);
        if (!request) {
            std::cerr << kUsage << '\n';
            return 64;
        }
        requireInsideRoot(request->destination);
        copyInPlace(*request);
        qvn::platform::StandInState(qvn::platform::platformRoot(), "install")
            .record("requests", {{"source", request->source.string()},
                                 {"destination", request->destination.string()},
                                 {"mode", request->modeText},
                                 {"owner", request->owner},
                                 {"group", request->group}});
    } catch (const std::exception& error) {
        std::cerr << "install: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
