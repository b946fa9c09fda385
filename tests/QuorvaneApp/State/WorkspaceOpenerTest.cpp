/*
 * Checks which addresses the recording opener accepts, and that it records exactly those, in
 * order.
 */
#include "QuorvaneApp/State/WorkspaceOpener.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(WorkspaceOpener, OpensOnlyHttpsAddresses) {
    RecordingWorkspaceOpener opener;
    struct Case {
        const char* url;
        bool opens;
    };
    // The scheme matches in any letter case, but other schemes, a missing host, a space in the
    // host and an empty string are refused.
    for (const auto& [url, opens] : {Case{"https://github.com/q/issues/7", true}, Case{"HTTPS://example.org/", true},
                                     Case{"http://example.org/", false}, Case{"file:///etc/passwd", false},
                                     Case{"https:///nohost", false}, Case{"javascript:alert(1)", false},
                                     Case{"https://exa mple.org/", false}, Case{"", false}}) {
        EXPECT_EQ(opener.openURL(url), opens) << url;
    }
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://github.com/q/issues/7", "HTTPS://example.org/"}));
}

} // namespace
} // namespace qvn
