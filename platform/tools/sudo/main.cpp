// The sudo of the platform root. It never prompts: a command that the
// sudoers.d rules let the invoking account run without a password runs (with
// the SUDO_* variables sudo sets), anything else is refused the way sudo -n
// refuses it. Every account here is root, so the rules are the only gate.

#include "platform/PlatformRoot.hpp"
#include "platform/Spawn.hpp"
#include "platform/SudoersRules.hpp"

#include <pwd.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Invocation {
    bool list = false;
    std::string command;
    std::vector<std::string> arguments;
};

constexpr const char* kUsage = "usage: sudo [-n] [-l] command [arg ...]";

// Options come before the command; -n is accepted because this sudo never
// prompts anyway.
std::optional<Invocation> parse(int argc, char** argv) {
    Invocation invocation;
    int at = 1;
    for (; at < argc; ++at) {
        const std::string option = argv[at];
        if (option == "--") {
            ++at;
            break;
        }
        if (option.size() < 2 || option[0] != '-') break;
        for (const char flag : option.substr(1)) {
            if (flag == 'l') {
                invocation.list = true;
            } else if (flag != 'n') {
                std::cerr << "sudo: invalid option -- '" << flag << "'\n" << kUsage << '\n';
                return std::nullopt;
            }
        }
    }
    if (at >= argc) {
        std::cerr << kUsage << '\n';
        return std::nullopt;
    }
    invocation.command = argv[at];
    invocation.arguments.assign(argv + at + 1, argv + argc);
    return invocation;
}

// The command takes this process's place: a session re-sends its sleep
// switch every few seconds, and a second process per run was half the cost.
// Its exit status and any signal that ends it reach the caller unchanged.
int runGranted(const Invocation& invocation, const passwd& account) {
    qvn::platform::SpawnRequest request{invocation.command, invocation.arguments, {}};
    request.environment = qvn::platform::sudoCallerEnvironment(account.pw_name, account.pw_uid, account.pw_gid);
    if (const char* home = std::getenv("HOME")) request.environment.emplace_back("HOME", home);
    try {
        qvn::platform::replaceProcess(request);
    } catch (const qvn::platform::SpawnError& error) {
        std::cerr << "sudo: " << invocation.command << ": " << error.what() << '\n';
    }
    return 1;
}

std::string commandLine(const Invocation& invocation) {
    std::string line = invocation.command;
    for (const auto& argument : invocation.arguments) line += ' ' + argument;
    return line;
}

} // namespace

int main(int argc, char** argv) {
    const auto invocation = parse(argc, argv);
    if (!invocation) return 1;
    const passwd* account = ::getpwuid(::getuid());
    if (account == nullptr) {
        std::cerr << "sudo: you do not exist in the passwd database\n";
        return 1;
    }
    const auto rules = qvn::platform::readSudoersFolder(qvn::platform::platformRoot() / "etc/sudoers.d");
    if (!qvn::platform::grantsWithoutPassword(rules, account->pw_name, invocation->command,
                                              invocation->arguments)) {
        std::cerr << "sudo: a password is required\n";
        return 1;
    }
    if (invocation->list) {
        std::cout << commandLine(*invocation) << '\n';
        return 0;
    }
    return runGranted(*invocation, *account);
}
