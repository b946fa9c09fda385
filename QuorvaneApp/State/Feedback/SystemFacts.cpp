/*
 * Answers each fact by asking the system at the time of the call and keeps nothing in between: the
 * platform layer gives version, processor name and power mode, ICU the locale, and sysconf the
 * processor count.
 */
#include "QuorvaneApp/State/Feedback/SystemFacts.hpp"

#include "QVNCore/Support/Text.hpp"
#include "platform/LowPowerMode.hpp"
#include "platform/MachHost.hpp"
#include "platform/OperatingSystemVersion.hpp"

#include <unicode/locid.h>
#include <unistd.h>

#include <vector>

namespace qvn {

std::string MachineFacts::systemVersionText() const {
    const platform::OperatingSystemVersion version = platform::operatingSystemVersion();
    return "macOS " + decimalText(version.majorVersion) + "." + decimalText(version.minorVersion) + "." +
           decimalText(version.patchVersion);
}

// The size first, then the value into a zeroed buffer of that size, up to
// its first NUL.
std::string MachineFacts::chipName() const {
    constexpr const char* kName = "machdep.cpu.brand_string";
    std::size_t size = 0;
    if (platform::sysctlbyname(kName, nullptr, &size, nullptr, 0) != 0 || size == 0) return "unknown";
    std::vector<char> buffer(size, '\0');
    if (platform::sysctlbyname(kName, buffer.data(), &size, nullptr, 0) != 0) return "unknown";
    // The second call writes the length it filled back into size, so the view is held to the
    // smaller of that and the buffer.
    const std::string_view bytes(buffer.data(), std::min(size, buffer.size()));
    // Without a NUL, find gives npos and substr keeps the whole view.
    const std::string text = decodeUtf8Lossy(bytes.substr(0, bytes.find('\0')));
    return text.empty() ? "unknown" : text;
}

std::string MachineFacts::localeIdentifier() const { return icu::Locale::getDefault().getName(); }

std::string MachineFacts::languageCode() const {
    // ICU's root locale has an empty language, which is reported as "unknown".
    const std::string language = icu::Locale::getDefault().getLanguage();
    return language.empty() ? "unknown" : language;
}

// Counts the processors online now, which can be fewer than those configured.
int MachineFacts::activeProcessorCount() const { return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)); }

bool MachineFacts::lowPowerModeEnabled() const { return platform::lowPowerModeEnabled(); }

} // namespace qvn
