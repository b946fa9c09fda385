#include "QVNCore/Support/MoveItem.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace qvn {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what, const fs::path& from, const fs::path& to, int error) {
    throw fs::filesystem_error(what, from, to, std::error_code(error, std::generic_category()));
}

// 0 or the errno of the rename; never replaces an item at `to`.
int renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// A new empty folder beside `item`, named after it, for work that must not
// show under the item's own name until it is done. 0 or the errno.
int makeScratchFolder(const fs::path& item, const char* purpose, fs::path& scratch) {
    std::string pattern = (item.parent_path() / ("." + item.filename().string() + "." + purpose + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return errno;
    scratch = pattern;
    return 0;
}

void copyIntoPlace(const fs::path& from, const fs::path& to) {
    fs::path scratch;
    if (const int error = makeScratchFolder(to, "moving", scratch); error != 0) {
        fail("Could not move the item", from, to, error);
    }
    const fs::path copy = scratch / to.filename();
    std::error_code error;
    fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    const int renameError = error ? 0 : renameWithoutReplacing(copy, to);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (error) throw fs::filesystem_error("Could not copy the item", from, to, error);
    if (renameError != 0) fail("Could not move the item", from, to, renameError);
}

// The whole copy is in place; the original leaves its name in one rename, so
// a failure here leaves it whole where it was and the copy is withdrawn.
void removeOriginal(const fs::path& from, const fs::path& to) {
    fs::path scratch;
    int error = makeScratchFolder(from, "removing", scratch);
    if (error == 0) error = renameWithoutReplacing(from, scratch / from.filename());
    std::error_code ignored;
    if (error != 0) {
        fs::remove_all(to, ignored);
        if (!scratch.empty()) fs::remove(scratch, ignored);
        fail("Could not move the item", from, to, error);
    }
    // The item already lives at `to`; what cannot be deleted here is a
    // hidden left-over, not a second copy under the item's name.
    fs::remove_all(scratch, ignored);
}

} // namespace

void moveItem(const fs::path& from, const fs::path& to) {
    const int error = renameWithoutReplacing(from, to);
    if (error == 0) return;
    if (error != EXDEV) fail("Could not move the item", from, to, error);
    copyIntoPlace(from, to);
    removeOriginal(from, to);
}

} // namespace qvn
