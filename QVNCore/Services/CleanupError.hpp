#pragma once
// Why deleting a cleanup row or purging the disk cache failed; what() is the
// text the user sees.

#include <stdexcept>
#include <string>

namespace qvn {

class CleanupError : public std::runtime_error {
public:
    enum class Kind { failed, unknownCandidate, outsideHome };

    // Carries the text to show as it stands.
    static CleanupError failed(std::string text);
    static CleanupError unknownCandidate();
    static CleanupError outsideHome();

    Kind kind() const { return kind_; }
    bool operator==(const CleanupError& other) const;

private:
    CleanupError(Kind kind, const std::string& description);
    Kind kind_;
};

} // namespace qvn
