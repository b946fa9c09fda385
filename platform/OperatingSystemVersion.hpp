#pragma once
// The running system's version as three numbers. On Linux it is the
// kernel release that uname reports ("6.1.0-18-amd64" reads 6.1.0), the
// nearest thing to the system version this machine has.

namespace qvn::platform {

struct OperatingSystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;
    bool operator==(const OperatingSystemVersion&) const = default;
};

OperatingSystemVersion operatingSystemVersion();

// The leading dot-separated numbers of a release text; a number that is
// missing counts as 0.
OperatingSystemVersion versionOfRelease(const char* release);

} // namespace qvn::platform
