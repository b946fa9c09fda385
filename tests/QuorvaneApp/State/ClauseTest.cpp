// The texts that quote an error and go on after it, over the helper's own
// error texts: each shows one full stop where the error ends.

#include "QuorvaneApp/State/Clause.hpp"
#include "QuorvaneApp/State/SessionTexts.hpp"
#include "QuorvaneApp/State/Timer/TimerSessionCard.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

TEST(Clause, QuotedHelperErrorsEndWithOneFullStop) {
    struct Case {
        HelperError error;
        std::string clause;
    };
    const std::vector<Case> cases{
        {HelperError::timeout(), "Quorvane helper timed out"},
        {HelperError::notRunning(), "Quorvane helper is not running. Open the app to install or repair it"},
        {HelperError::noReply(), "Quorvane helper closed the connection without a reply"},
        {HelperError::command("Quorvane helper rejected the command."), "Quorvane helper rejected the command"},
        // Texts of the helper's commands and of the system end as they end.
        {HelperError::command("sudo: a password is required"), "sudo: a password is required"},
        {HelperError::socket("Connection reset by peer"), "Helper socket error: Connection reset by peer"},
        {HelperError::invalidResponse("yes"), "Unexpected helper response: yes"},
    };
    for (const Case& c : cases) {
        const std::string error = c.error.what();
        EXPECT_EQ(asClause(error), c.clause);
        EXPECT_EQ(sleepNotRestoredText(error), "Sleep was not restored: " + c.clause + ". Retry, or use Install / Repair.");
        const UIText banner = helperBanner(error).value();
        EXPECT_EQ(fillArguments(banner.text, banner.arguments),
                  "Helper not reachable: " + c.clause + ". Sleep changes will fail until it is installed or repaired.");
    }
    EXPECT_EQ(asClause(""), "");
    EXPECT_EQ(asClause("Waiting..."), "Waiting..") << "with the text's own stop after it, the ellipsis stays";
}

} // namespace
} // namespace qvn
