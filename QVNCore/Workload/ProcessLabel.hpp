#pragma once
// What the Workload table shows for a process, decided from its executable
// path alone: an app under its bundle's name, a bare binary under its file
// name, or nothing for the system's own machinery.

#include "QVNCore/Support/EnumTexts.hpp"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qvn {

struct ProcessLabel {
    enum class Kind { app, binary };

    std::string name;
    Kind kind = Kind::binary;
    bool operator==(const ProcessLabel&) const = default;
};

template <>
struct EnumTexts<ProcessLabel::Kind> {
    static constexpr std::array<EnumText<ProcessLabel::Kind>, 2> cases{{
        {ProcessLabel::Kind::app, "app"},
        {ProcessLabel::Kind::binary, "bin"},
    }};
};

namespace ProcessFilter {

// System locations. "/sbin" and "/Library/Apple" have no trailing slash on
// purpose: they also hide "/sbinx" and "/Library/AppleDiagnostics".
inline constexpr std::array<std::string_view, 6> hiddenPrefixes{
    "/System/Library", "/usr/", "/bin/", "/sbin", "/Library/Apple", "/private/",
};

// Processes and apps that are never shown, frozen or killed.
const std::set<std::string, std::less<>>& neverNames();

// Nothing when the process is not shown. Canonically equivalent spellings
// of a path get the same label; the name comes back composed.
std::optional<ProcessLabel> label(std::string_view path);
// The same, with the name written into `name`, whose room is reused.
std::optional<ProcessLabel::Kind> label(std::string_view path, std::string& name);

} // namespace ProcessFilter

} // namespace qvn
