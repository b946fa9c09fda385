#pragma once
// A text from elsewhere (a peer's reply, a tool's complaint) cut down to what
// a person reads in one line.

#include <cstddef>
#include <string>
#include <string_view>

namespace qvn {

// At most `characters` (one or more) characters of `text`, the last of them
// "…" when the rest is left out. Invalid UTF-8 reads as U+FFFD, and control
// characters other than line breaks and tabs are written as \xNN: a NUL
// shows instead of ending the text where it is read as a C string.
std::string shownExcerpt(std::string_view text, std::size_t characters);

} // namespace qvn
