/*
 * Adds to the shell fixture a check that Qt runs on xcb and a separate X connection, which is
 * dropped after the delegate has ended.
 */
#include "Shell/AppOnX11Fixture.hpp"

#include <QGuiApplication>
#include <QString>

#include <gtest/gtest.h>

namespace qvn::testing {

void AppOnX11Fixture::SetUp() {
    AppDelegateFixture::SetUp();
    // A failed ASSERT in the base SetUp returns only from that call.
    if (HasFatalFailure()) return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    desktop_ = X11Desktop::connect();
    ASSERT_NE(desktop_, nullptr) << "no X server";
}

void AppOnX11Fixture::TearDown() {
    AppDelegateFixture::TearDown();
    desktop_.reset();
}

} // namespace qvn::testing
