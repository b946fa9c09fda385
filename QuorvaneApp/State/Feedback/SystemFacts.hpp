#pragma once
// What a feedback report may tell about the machine, read at the moment it
// is sent: the system version, the processor's name, the user's locale, the
// active processor count and the system's own Low Power Mode switch. The
// machine's form reads them afresh at each call; tests script them.

#include <string>

namespace qvn {

class SystemFacts {
public:
    virtual ~SystemFacts() = default;

    // "macOS " and the system's three version numbers, "macOS 14.5.0".
    virtual std::string systemVersionText() const = 0;
    // The processor's brand text; "unknown" when it cannot be read.
    virtual std::string chipName() const = 0;
    // ICU's default locale, "en_US"; its language, "en", or "unknown".
    virtual std::string localeIdentifier() const = 0;
    virtual std::string languageCode() const = 0;
    virtual int activeProcessorCount() const = 0;
    virtual bool lowPowerModeEnabled() const = 0;
};

class MachineFacts final : public SystemFacts {
public:
    std::string systemVersionText() const override;
    std::string chipName() const override;
    std::string localeIdentifier() const override;
    std::string languageCode() const override;
    int activeProcessorCount() const override;
    bool lowPowerModeEnabled() const override;
};

} // namespace qvn
