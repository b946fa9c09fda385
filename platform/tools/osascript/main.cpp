// The osascript of the platform root, for the one kind of script this
// system runs: `do shell script "…"`, optionally `with administrator
// privileges`. The administrator prompt is answered by the root's
// var/osascript.json: {"approve": true} approves, anything else cancels as
// the user would; {"delaySeconds": s} keeps the prompt open that long first,
// as a user who takes their time (it is answered as the file then says, and
// closes cancelled once the program that asked has ended). Every absolute path of the shell script is moved onto this
// machine first (see ScriptPaths.hpp), and each run is recorded there under
// "requests" as {"script": …, "administrator": bool, "approved": bool}.

#include "ScriptPaths.hpp"

#include "platform/SudoersRules.hpp"
#include "platform/Descriptors.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

using qvn::platform::StandInState;

struct ShellScript {
    std::string text;
    bool administrator = false;
};

constexpr std::string_view kPrefix = "do shell script \"";
constexpr std::string_view kAdministrator = " with administrator privileges";

// The body of an AppleScript string literal that starts at `text`; the rest
// after its closing quote goes to `rest`.
std::optional<std::string> stringBody(std::string_view text, std::string_view& rest) {
    std::string body;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            rest = text.substr(at + 1);
            return body;
        }
        if (c != '\\') {
            body += c;
            continue;
        }
        if (++at == text.size()) return std::nullopt;
        const char escaped = text[at];
        body += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped;
    }
    return std::nullopt;
}

std::optional<ShellScript> parseSource(std::string_view source) {
    if (!source.starts_with(kPrefix)) return std::nullopt;
    std::string_view rest;
    auto body = stringBody(source.substr(kPrefix.size()), rest);
    if (!body || (!rest.empty() && rest != kAdministrator)) return std::nullopt;
    return ShellScript{std::move(*body), !rest.empty()};
}

// What sudo gives a command it runs as root, so stand-ins inside the script
// that want root (shutdown, pmset) see it.
std::vector<std::pair<std::string, std::string>> rootEnvironment() {
    const passwd* account = ::getpwuid(::getuid());
    if (account == nullptr) return {};
    return qvn::platform::sudoCallerEnvironment(account->pw_name, account->pw_uid, account->pw_gid);
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Like do shell script: the output is the result; a failure is an
// execution error carrying the output and the status.
int runShell(const std::string& script, bool administrator) {
    const auto output = qvn::platform::makePipe();
    const qvn::platform::FileDescriptor readEnd(output.readFd);
    qvn::platform::FileDescriptor writeEnd(output.writeFd);
    qvn::platform::SpawnRequest request{"/bin/sh", {"-c", script}, {}};
    if (administrator) request.environment = rootEnvironment();
    request.stdoutFd = writeEnd.get();
    request.stderrFd = writeEnd.get();
    const pid_t child = qvn::platform::spawnProcess(request);
    // Only the child may hold the write end, or the read never ends.
    writeEnd.close();
    const std::string text = trimmed(qvn::platform::readToEnd(readEnd.get()));
    // As the shell reports it: 128 + n for a child ended by signal n.
    const int code = qvn::platform::waitForExit(child).value_or(qvn::platform::ExitStatus{}).shellCode();
    if (code == 0) {
        if (!text.empty()) std::cout << text << '\n';
        return 0;
    }
    std::cerr << "execution error: " << text << " (" << code << ")\n";
    return 1;
}

// False when the asker ended while the prompt was open.
bool keepPromptOpen(double seconds) {
    const pid_t asker = ::getppid();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::getppid() != asker) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

int run(const ShellScript& script) {
    const StandInState state(qvn::platform::platformRoot(), "osascript");
    const bool answered = !script.administrator || keepPromptOpen(state.read().value("delaySeconds", 0.0));
    const bool approved =
        !script.administrator || (answered && state.read().value("approve", nlohmann::json()) == true);
    state.record("requests",
                 {{"script", script.text}, {"administrator", script.administrator}, {"approved", approved}});
    if (!approved) {
        std::cerr << "execution error: User canceled. (-128)\n";
        return 1;
    }
    auto mapped = qvn::osascript::mapScriptPaths(script.text, qvn::platform::PathMapping::current());
    if (const auto* refusal = std::get_if<qvn::osascript::Refusal>(&mapped)) {
        std::cerr << "execution error: " << refusal->reason << " (1)\n";
        return 1;
    }
    return runShell(std::get<std::string>(mapped), script.administrator);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "-e") {
        std::cerr << "usage: osascript -e statement\n";
        return 1;
    }
    const auto script = parseSource(argv[2]);
    if (!script) {
        std::cerr << "osascript: only do shell script \"…\" [with administrator privileges] is understood here\n";
        return 1;
    }
    try {
        return run(*script);
    } catch (const std::exception& error) {
        std::cerr << "osascript: " << error.what() << '\n';
        return 1;
    }
}
