#pragma once
// Addresses of the maker's web site that the interface links to. The host
// lies under the reserved ".invalid" domain until a real site exists, so no
// link leads anywhere by accident.

namespace qvn::FeedbackLinks {

inline constexpr const char* tipURL = "https://quorvane.invalid/tip";
// The project's public page.
inline constexpr const char* readmeURL = "https://quorvane.invalid/readme";

} // namespace qvn::FeedbackLinks
