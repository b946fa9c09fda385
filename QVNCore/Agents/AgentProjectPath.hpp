#pragma once
// One spelling per project folder, so that a declaration written by a bridge
// and a session found in the process table name the same folder alike.

#include <string>
#include <string_view>

namespace qvn::AgentProjectPath {

// The text trimmed of white space; an empty result stays empty. Otherwise an
// absolute path (a relative one is taken from the current folder, the way a
// file URL is formed) with "." and ".." segments resolved and no trailing
// "/" unless the path is "/" itself. Never fails.
std::string canonical(std::string_view path);

// The folder's last path component, the path itself when that is empty
// ("/"), or empty text for an empty path.
std::string name(std::string_view path);

// Whether the folder `rule` covers `path`: both non-empty, and equal or the
// path lies inside the rule. Both are compared as given, by text, so callers
// pass canonical forms.
bool matches(std::string_view rule, std::string_view path);

} // namespace qvn::AgentProjectPath
