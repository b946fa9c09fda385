#pragma once
// Holds or releases the one assertion that keeps the display awake while a
// keep-awake session runs.

#include <cstdint>
#include <mutex>
#include <string>

namespace qvn {

class DisplayAsserting {
public:
    virtual ~DisplayAsserting() = default;
    virtual void setDisplayAwake(bool awake, const std::string& reason) = 0;
    virtual bool isDisplayAwake() const = 0;
};

// Safe to call from any thread: the check and the change of the held
// assertion are one step, so two callers never create two assertions.
class DisplayAssertion final : public DisplayAsserting {
public:
    DisplayAssertion() = default;
    ~DisplayAssertion() override;
    DisplayAssertion(const DisplayAssertion&) = delete;
    DisplayAssertion& operator=(const DisplayAssertion&) = delete;

    void setDisplayAwake(bool awake, const std::string& reason) override;
    bool isDisplayAwake() const override;

private:
    std::uint32_t assertionID_ = 0;
    mutable std::mutex lock_;
};

} // namespace qvn
