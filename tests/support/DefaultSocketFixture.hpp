#pragma once
// For tests whose app talks to the machine's default helper socket, as an
// app always does: the test serves that socket with a helper of its own
// (PrivateHelper) for its length, so what the app switches reaches the
// test's platform root alone. Skipped while anything else serves the
// socket, a user's helper included. Its suites are named "...DefaultSocket"
// so that they never run beside each other. A derived SetUp returns when
// this one skipped.

#include "support/PlatformFixture.hpp"
#include "support/PrivateHelper.hpp"

#include <memory>

namespace qvn::testing {

class DefaultSocketFixture : public PlatformFixture {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<PrivateHelper> helper_;
};

} // namespace qvn::testing
