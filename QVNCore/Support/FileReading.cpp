/*
 * Turns the error number of the platform's state-file reader into an exception, so a caller gets
 * either the bytes or a std::system_error, never a partial text.
 */
#include "QVNCore/Support/FileReading.hpp"

#include "platform/StateFiles.hpp"

#include <system_error>

namespace qvn {
namespace {

[[noreturn]] void throwErrno(int error, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), "Could not read " + path.string());
}

} // namespace

std::string readWholeFile(const std::filesystem::path& path) {
    std::string bytes;
    if (const int error = platform::readStateFile(path, bytes); error != 0) throwErrno(error, path);
    return bytes;
}

} // namespace qvn
