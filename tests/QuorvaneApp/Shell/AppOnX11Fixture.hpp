#pragma once
// The whole shell on one delegate, as AppDelegateFixture has it, on the
// suite's X server, with a connection of the test's own to that server
// (`desktop_`) for asking what shows and sending what other clients send.

#include "Shell/AppDelegateFixture.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"

#include <memory>

namespace qvn::testing {

class AppOnX11Fixture : public AppDelegateFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<X11Desktop> desktop_;
};

} // namespace qvn::testing
