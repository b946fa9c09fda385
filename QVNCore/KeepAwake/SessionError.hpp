#pragma once
// Why a keep-awake session could not be started; what() is the text the
// user sees.

#include <stdexcept>
#include <string>

namespace qvn {

class SessionError : public std::runtime_error {
public:
    enum class Kind { helperUnavailable, invalidDuration };

    // Carries the helper's error text, or "Start cancelled." when a stop
    // overtook the start.
    static SessionError helperUnavailable(const std::string& description);
    static SessionError invalidDuration();

    Kind kind() const { return kind_; }
    bool operator==(const SessionError& other) const {
        return kind_ == other.kind_ && std::string(what()) == other.what();
    }

private:
    SessionError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}
    Kind kind_;
};

} // namespace qvn
