/*
 * Trims form text, tests the rough shape of an email address and picks whether diagnostics start
 * switched on.
 */
#include "QVNCore/Services/FeedbackRules.hpp"

#include "QVNCore/Support/Text.hpp"


namespace qvn::FeedbackRules {

std::string trimmed(std::string_view text) { return trimWhitespaceAndNewlines(text); }

bool isValidEmail(std::string_view text) {
    const std::string address = trimmed(text);
    if (address.empty()) return true;
    // Trimmed, so a second piece means white space inside.
    if (splitAtWhitespace(address).size() != 1) return false;
    const std::size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || address.find('@', at + 1) != std::string::npos) return false;
    // A view into `address`, which must stay alive and unchanged while it is used.
    const std::string_view domain = std::string_view(address).substr(at + 1);
    // The domain "b.c" passes, while "b", ".c" and "b." fail.
    return !domain.empty() && domain.find('.') != std::string_view::npos && !domain.starts_with('.') &&
           !domain.ends_with('.');
}

bool defaultIncludeDiagnostics(FeedbackCategory category) { return category != FeedbackCategory::bug; }

} // namespace qvn::FeedbackRules
