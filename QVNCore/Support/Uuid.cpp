/*
 * Makes a UUID by filling its bytes in a loop, as getrandom may return fewer than asked, then
 * fixing the version and variant bits.
 */
#include "QVNCore/Support/Uuid.hpp"

#include "platform/Posix.hpp"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace qvn {

Uuid Uuid::random() {
    Uuid uuid;
    std::size_t filled = 0;
    while (filled < uuid.bytes.size()) {
        const auto got = platform::retryAfterSignal(
            [&] { return ::getrandom(uuid.bytes.data() + filled, uuid.bytes.size() - filled, 0); });
        if (got < 0) throw std::system_error(errno, std::generic_category(), "getrandom");
        filled += static_cast<std::size_t>(got);
    }
    // The version takes the high half of byte 6 (0xAB becomes 0x4B) and the variant the top two
    // bits of byte 8, which leaves 122 random bits.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
    return uuid;
}

std::string Uuid::text() const {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(36);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (at == 4 || at == 6 || at == 8 || at == 10) result += '-';
        result += kDigits[bytes[at] >> 4];
        result += kDigits[bytes[at] & 0x0F];
    }
    return result;
}

} // namespace qvn
