#pragma once
// The parts of an absolute URL that feedback needs to check one: its scheme
// and its host. Only the characters a URL may hold are accepted: no white
// space, nothing outside ASCII, "%" only before two hex digits.

#include <optional>
#include <string>
#include <string_view>

namespace qvn {

struct WebAddress {
    std::string scheme; // as written
    std::string host;   // empty when the URL names no authority or an empty one
    bool operator==(const WebAddress&) const = default;
};

// Nothing when `text` is not an absolute URL ("scheme:" and the rest).
std::optional<WebAddress> parseWebAddress(std::string_view text);

} // namespace qvn
