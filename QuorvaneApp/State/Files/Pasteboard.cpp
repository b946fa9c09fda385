/*
 * Replaces the in-memory clipboard's whole content with one text, or leaves it untouched when
 * texts are refused.
 */
#include "QuorvaneApp/State/Files/Pasteboard.hpp"

namespace qvn {

bool MemoryPasteboard::replaceWithPlainText(const std::string& replacement) {
    ++replacements;
    if (!acceptsText) return false;
    files.clear();
    images.clear();
    data.reset();
    text = replacement;
    return true;
}

} // namespace qvn
