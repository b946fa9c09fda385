/*
 * Puts a private helper on the default socket between the base fixture's SetUp and TearDown.
 */
#include "support/DefaultSocketFixture.hpp"

#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "support/DefaultHelperSocket.hpp"

namespace qvn::testing {

void DefaultSocketFixture::SetUp() {
    PlatformFixture::SetUp();
    if (somethingListens(HelperInstaller::defaultSocket)) {
        // Returns from this SetUp, so `helper_` stays null and TearDown's reset does nothing.
        GTEST_SKIP() << "a program already serves " << HelperInstaller::defaultSocket;
    }
    helper_ = std::make_unique<PrivateHelper>(*this, HelperInstaller::defaultSocket);
}

void DefaultSocketFixture::TearDown() {
    // The helper was built on this fixture, so it goes first.
    helper_.reset();
    PlatformFixture::TearDown();
}

} // namespace qvn::testing
