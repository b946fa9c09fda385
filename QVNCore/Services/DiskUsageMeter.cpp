/*
 * Runs the measuring command on a folder and reads the number its output starts with; a
 * BoundedProcessError or output without such a number gives an empty result.
 */
#include "QVNCore/Services/DiskUsageMeter.hpp"

#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/Support/Text.hpp"

#include <charconv>
#include <vector>

namespace qvn {

std::optional<std::int64_t> DiskUsageMeter::kb(const std::filesystem::path& folder) const {
    try {
        return parseDiskUsageKB(BoundedProcess::run(executable, {"-sk", folder.string()}, limitSeconds, signalGrace)
                                    .stdoutText);
    } catch (const BoundedProcessError&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> parseDiskUsageKB(std::string_view output) {
    // From "1234", a tab and the folder's path, the first piece is "1234".
    const std::vector<std::string> pieces = splitAtWhitespace(decodeUtf8Lossy(output));
    if (pieces.empty()) return std::nullopt;
    std::string_view digits = pieces.front();
    // from_chars takes a "-" but no "+"; "+-1" must still fail.
    if (digits.starts_with('+') && !digits.starts_with("+-")) digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole piece must be the number: "12K" stops at the K and gives nothing, as does a value
    // beyond 64 bits.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

} // namespace qvn
