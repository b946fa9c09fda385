/*
 * Reads a launch-agent definition into a LaunchJob, looking up one key at a time. Optional keys
 * are lenient: a missing value or one of the wrong type leaves that setting off, absent or at its
 * default. The label and the program are strict, so a job that readLaunchJob returns has a
 * non-empty label without a slash and at least one program argument.
 */
#include "LaunchJob.hpp"

#include "platform/PropertyList.hpp"

#include <stdexcept>

namespace qvn::launchctl {
namespace {

using platform::PropertyList;

std::optional<std::string> text(const PropertyList& plist, std::string_view key) {
    const PropertyList* value = plist.find(key);
    const auto* string = value != nullptr ? value->as<std::string>() : nullptr;
    return string != nullptr ? std::optional(*string) : std::nullopt;
}

// KeepAlive may also be a dictionary of conditions; any of them means the
// job is meant to be kept running.
bool flag(const PropertyList& plist, std::string_view key) {
    const PropertyList* value = plist.find(key);
    if (value == nullptr) return false;
    if (const auto* boolean = value->as<bool>()) return *boolean;
    return value->as<PropertyList::Dictionary>() != nullptr;
}

std::vector<std::string> programArguments(const PropertyList& plist) {
    std::vector<std::string> arguments;
    if (const PropertyList* list = plist.find("ProgramArguments"); list != nullptr) {
        if (const auto* array = list->as<PropertyList::Array>()) {
            for (const PropertyList& item : *array) {
                const auto* argument = item.as<std::string>();
                if (argument == nullptr) throw std::runtime_error("ProgramArguments holds a value that is not text");
                arguments.push_back(*argument);
            }
        }
    }
    // Program replaces the first argument and keeps the rest: Program /bin/a with ProgramArguments
    // [b, -v] gives [/bin/a, -v]. With no arguments a slot is added first, because front() on an
    // empty vector is undefined.
    if (auto program = text(plist, "Program")) {
        if (arguments.empty()) arguments.emplace_back();
        arguments.front() = *program;
    }
    if (arguments.empty()) throw std::runtime_error("no Program or ProgramArguments");
    return arguments;
}

} // namespace

LaunchJob readLaunchJob(const std::filesystem::path& definition) {
    const auto plist = platform::readPropertyList(definition);
    if (!plist || plist->as<PropertyList::Dictionary>() == nullptr) {
        throw std::runtime_error(definition.string() + " is not a property list");
    }
    LaunchJob job;
    job.label = text(*plist, "Label").value_or("");
    // parseServiceTarget splits at the last slash, so label a/b would read as domain gui/501/a,
    // which isOwnDomain refuses, and the loaded job could not be addressed.
    if (job.label.empty() || job.label.find('/') != std::string::npos) {
        throw std::runtime_error(definition.string() + " has no usable Label");
    }
    job.programArguments = programArguments(*plist);
    job.runAtLoad = flag(*plist, "RunAtLoad");
    job.keepAlive = flag(*plist, "KeepAlive");
    if (const PropertyList* throttle = plist->find("ThrottleInterval"); throttle != nullptr) {
        // Outside 0 to 3600, or when not an integer, the default of 10 stays; the bounds also keep
        // the cast to int exact.
        if (const auto* seconds = throttle->as<std::int64_t>();
            seconds != nullptr && *seconds >= 0 && *seconds <= 3600) {
            job.throttleSeconds = static_cast<int>(*seconds);
        }
    }
    job.standardOutPath = text(*plist, "StandardOutPath");
    job.standardErrorPath = text(*plist, "StandardErrorPath");
    return job;
}

} // namespace qvn::launchctl
