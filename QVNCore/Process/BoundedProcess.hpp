#pragma once
// Runs one external command to completion under a hard time limit. At the
// limit the child's whole process tree gets SIGTERM and, after a grace
// period (a second unless the caller gives another), SIGKILL.

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvn {

struct BoundedProcessResult {
    std::int32_t status = 0;
    std::string stdoutText;  // as written, decoded with replacement characters
    std::string stderrText;  // decoded and trimmed
    bool operator==(const BoundedProcessResult&) const = default;
};

class BoundedProcessError : public std::runtime_error {
public:
    enum class Kind { timedOut, failed };

    static BoundedProcessError timedOut(double limitSeconds);
    static BoundedProcessError failed(std::int32_t status, std::string message);

    Kind kind() const { return kind_; }
    double limitSeconds() const { return limitSeconds_; }
    std::int32_t status() const { return status_; }
    const std::string& message() const { return message_; }
    bool operator==(const BoundedProcessError& other) const;

private:
    BoundedProcessError(Kind kind, double limitSeconds, std::int32_t status, std::string message);
    Kind kind_;
    double limitSeconds_;
    std::int32_t status_;
    std::string message_;
};

namespace BoundedProcess {
inline constexpr std::chrono::milliseconds kDefaultSignalGrace{1000};

// Blocks the calling thread; throws BoundedProcessError.
BoundedProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                         double timeoutSeconds, std::chrono::milliseconds signalGrace = kDefaultSignalGrace);
} // namespace BoundedProcess

} // namespace qvn
