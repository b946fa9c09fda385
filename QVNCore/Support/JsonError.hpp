#pragma once
// The one error of the system's JSON readers.

#include <stdexcept>

namespace qvn {

// JSON text that cannot be parsed, or a value that does not have the shape
// its reader expects. what() says which.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qvn
