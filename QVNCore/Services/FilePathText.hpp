#pragma once
// Pasted text read as a list of files: one path per line, as a user gets
// when copying paths from a terminal, an editor or a file manager.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::FilePathText {

// The standardized absolute paths of the lines that name existing items, in
// the order of their first mention, without repeats. A line may be quoted
// once (double or single quotes), a file URL, or begin with "~"; nothing
// else is unescaped, and a line is never split further. `fileExists` is asked
// about the expanded line before it is standardized.
std::vector<std::string> paths(std::string_view text, const std::function<bool(const std::string&)>& fileExists);

} // namespace qvn::FilePathText
