/*
 * Passes an address on to be opened only if it parses, has a host and uses https.
 */
#include "QuorvaneApp/State/WorkspaceOpener.hpp"

#include "QVNCore/Services/WebAddress.hpp"

#include <algorithm>

namespace qvn {

bool isOpenableAddress(std::string_view url) {
    const auto address = parseWebAddress(url);
    if (!address || address->host.empty()) return false;
    const std::string& scheme = address->scheme;
    // Setting bit 0x20 turns 'H' (0x48) into 'h' (0x68), so "HTTPS" matches; the size test keeps
    // the comparison within the literal.
    return scheme.size() == 5 && std::equal(scheme.begin(), scheme.end(), "https", [](char a, char b) {
               return (a | 0x20) == b;
           });
}

bool WorkspaceOpener::openURL(const std::string& url) {
    if (!isOpenableAddress(url)) return false;
    openAddress(url);
    return true;
}

} // namespace qvn
