/*
 * Picks a banner's symbol and colour with one case per tone.
 */
#include "QuorvaneApp/State/Kit/BannerStyle.hpp"

#include "QuorvaneApp/State/SymbolName.hpp"

namespace qvn {

BannerStyle bannerStyle(Tone tone) {
    switch (tone) {
    case Tone::info: return {symbolName("info.circle.fill"), palette::teal};
    case Tone::warning: return {symbolName("info.circle.fill"), palette::amber};
    case Tone::error: return {symbolName("exclamationmark.octagon.fill"), palette::errorRed};
    }
    // Reached only by a value that matches no case; it gets the info look.
    return {symbolName("info.circle.fill"), palette::teal};
}

} // namespace qvn
