/*
 * Checks what the status item shows for a session: the title, the picture and the tooltip. All
 * three come from one call that takes the session, a finished status text, the frozen apps' names
 * and the application's name. The title and picture depend on the session, while the tooltip is
 * put together from the other three.
 */
#include "QuorvaneApp/State/StatusItemLook.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

SessionSnapshot snapshot(SessionKind kind, std::int64_t remaining) { return {kind, remaining, 0}; }

TEST(StatusItemLook, TitleAndPictureFollowTheSession) {
    struct Case {
        SessionSnapshot session;
        std::string title;
        StatusPicture picture;
    };
    // Every title that is not empty starts with a space. Hours appear only once there is one: 1799
    // is 29:59 and 3600 is 1:00:00. An endless session shows the sign and ignores its remaining
    // value of -1.
    const std::vector<Case> cases{
        {snapshot(SessionKind::idle, 0), "", StatusPicture::sleeping},
        {snapshot(SessionKind::forever, -1), " ∞", StatusPicture::awake},
        {snapshot(SessionKind::timed, 59), " 00:59", StatusPicture::awake},
        {snapshot(SessionKind::timed, 1799), " 29:59", StatusPicture::awake},
        {snapshot(SessionKind::timed, 3600), " 1:00:00", StatusPicture::awake},
    };
    for (const Case& c : cases) {
        const StatusItemLook look = statusItemLook(c.session, "Sleep normal", {}, "Quorvane");
        EXPECT_EQ(look.title, c.title) << c.session.remaining;
        EXPECT_EQ(look.picture, c.picture) << c.session.remaining;
    }
    EXPECT_EQ(pictureFileName(StatusPicture::awake), "awake.png");
    EXPECT_EQ(pictureFileName(StatusPicture::sleeping), "sleeping.png");
}

TEST(StatusItemLook, TooltipCountsFrozenAppsOnlyWhenThereAreAny) {
    const SessionSnapshot awake = snapshot(SessionKind::timed, 90);
    EXPECT_EQ(statusItemLook(awake, "Awake 01:30", {}, "Quorvane").tooltip, "Quorvane — Awake 01:30");
    // Only the number of frozen apps enters the tooltip, not their names.
    EXPECT_EQ(statusItemLook(awake, "Awake 01:30", {"Mail", "Notes", "Music"}, "Quorvane Beta").tooltip,
              "Quorvane Beta — Awake 01:30 · 3 frozen (right-click the Dock icon)");
}

} // namespace
} // namespace qvn
