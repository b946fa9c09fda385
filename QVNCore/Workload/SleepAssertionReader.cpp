#include "QVNCore/Workload/SleepAssertionReader.hpp"

#include "QVNCore/Support/Text.hpp"
#include "QVNCore/Workload/SleepAssertionParser.hpp"

#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace qvn {
namespace {

using platform::PropertyList;

// The power manager keys its dictionary by pid numbers; the parser takes
// text keys. Keys of any other type are dropped.
PropertyList::Dictionary withTextKeys(const platform::PropertyListPairs& pairs) {
    PropertyList::Dictionary dictionary;
    for (const auto& [key, value] : pairs) {
        if (const auto* number = key.as<std::int64_t>()) {
            dictionary.insert_or_assign(std::to_string(*number), value);
        } else if (const auto* text = key.as<std::string>()) {
            dictionary.insert_or_assign(*text, value);
        }
    }
    return dictionary;
}

// pmset's standard output, or nothing when it cannot be started.
std::optional<std::string> pmsetOutput() {
    const platform::FileDescriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!null.isOpen()) return std::nullopt;
    try {
        const auto pipe = platform::makePipe();
        platform::FileDescriptor readEnd(pipe.readFd);
        platform::FileDescriptor writeEnd(pipe.writeFd);
        const pid_t pid =
            platform::spawnProcess({"/usr/bin/pmset", {"-g", "assertions"}, {}, -1, writeEnd.get(), null.get()});
        // Only the child may hold the write end, or the read never ends.
        writeEnd.close();
        auto bytes = platform::readToEnd(readEnd.get());
        platform::waitForExit(pid);
        return bytes;
    } catch (const platform::SpawnError&) {
        return std::nullopt;
    }
}

} // namespace

std::vector<SleepAssertion> IOKitSleepAssertionReader::assertions() const {
    platform::PropertyListPairs byProcess;
    if (copy_(&byProcess) == platform::kIOReturnSuccess) {
        return SleepAssertionParser::parse(withTextKeys(byProcess), std::chrono::system_clock::now());
    }
    return pmsetAssertions();
}

std::vector<SleepAssertion> IOKitSleepAssertionReader::pmsetAssertions() {
    const auto output = pmsetOutput();
    if (!output) return {};
    return SleepAssertionParser::parse(decodeUtf8Lossy(*output));
}

} // namespace qvn
