#pragma once
// The rules the feedback form and the outbox apply.

#include "QVNCore/Services/FeedbackCategory.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace qvn::FeedbackRules {

// In characters; only the form checks it.
inline constexpr std::size_t maxMessageLength = 2000;
inline constexpr std::size_t maxQueuedEntries = 10;
inline constexpr double maxQueueAgeSeconds = 2'592'000; // 30 days

// Without Unicode white space and newlines at either end.
std::string trimmed(std::string_view text);

// Empty (after trimming) is valid, as the address is optional. Otherwise no
// white space, exactly one "@" with text on both sides, and a domain with a
// "." that neither starts nor ends it. Nothing more is checked.
bool isValidEmail(std::string_view text);

// Bug reports start with diagnostics switched off.
bool defaultIncludeDiagnostics(FeedbackCategory category);

} // namespace qvn::FeedbackRules
