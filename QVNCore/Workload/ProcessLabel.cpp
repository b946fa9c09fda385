/*
 * Turns an executable path into the name and kind to show, or into nothing. The path is first
 * brought to composed form, then refused if it is relative or in a hidden place, and only then
 * searched for a bundle component. The name found is checked last against the fixed set. The
 * one-argument label() wraps the overload that writes into the caller's string.
 */
#include "QVNCore/Workload/ProcessLabel.hpp"

#include "QVNCore/Workload/PathComponents.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace qvn::ProcessFilter {
namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// Composing the path lets plain byte comparisons stand for comparisons of
// canonically equivalent text: a name stored decomposed still matches.
std::string composed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // Without a working normalizer the bytes are used as given, so the path is still judged rather
    // than dropped.
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString normal = nfc->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string result;
    normal.toUTF8String(result);
    return result;
}

bool isHidden(std::string_view path) {
    const bool systemLocation = std::any_of(hiddenPrefixes.begin(), hiddenPrefixes.end(),
                                            [&](std::string_view prefix) { return path.starts_with(prefix); });
    // A search, not a prefix test: the marker hides a path at whatever depth it occurs, as in
    // "/Library/Tools/com.apple.x/tool".
    return systemLocation || path.find("/com.apple.") != std::string_view::npos;
}

// The first bundle component decides, so a helper app nested in another
// bundle carries the outer app's name.
std::optional<ProcessLabel::Kind> labelFromComponents(std::string_view path, std::string& name) {
    const std::string_view bundle = firstBundleComponent(path);
    // Cuts the four bytes of the suffix: "Editor.app" gives "Editor". A path without a bundle
    // gives its last component whole.
    const std::string_view found = bundle.empty() ? lastPathComponent(path) : bundle.substr(0, bundle.size() - 4);
    // `name` is written only after this test, so a refused path leaves the caller's text as it
    // was.
    if (found.empty() || neverNames().contains(found)) return std::nullopt;
    name.assign(found);
    return bundle.empty() ? ProcessLabel::Kind::binary : ProcessLabel::Kind::app;
}

std::optional<ProcessLabel::Kind> labelOfComposed(std::string_view path, std::string& name) {
    if (!path.starts_with('/') || isHidden(path)) return std::nullopt;
    return labelFromComponents(path, name);
}

} // namespace

// The transparent std::less<> lets a string_view be looked up without building a string for it.
const std::set<std::string, std::less<>>& neverNames() {
    static const std::set<std::string, std::less<>> names{
        "kernel_task", "launchd",       "WindowServer", "loginwindow", "Dock",    "Finder",
        "SystemUIServer", "ControlCenter", "Spotlight",  "QuorvaneApp", "Electron",
    };
    return names;
}

std::optional<ProcessLabel::Kind> label(std::string_view path, std::string& name) {
    // ASCII text is already in composed form, so such a path skips ICU and its copies.
    if (isAscii(path)) return labelOfComposed(path, name);
    return labelOfComposed(composed(path), name);
}

std::optional<ProcessLabel> label(std::string_view path) {
    ProcessLabel found;
    const std::optional<ProcessLabel::Kind> kind = label(path, found.name);
    if (!kind) return std::nullopt;
    found.kind = *kind;
    return found;
}

} // namespace qvn::ProcessFilter
