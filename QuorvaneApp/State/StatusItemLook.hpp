#pragma once
// What the status item shows: the picture, the title beside it and the
// tooltip, all from the published session and frozen apps.

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace qvn {

enum class StatusPicture { awake, sleeping };

struct StatusItemLook {
    StatusPicture picture = StatusPicture::sleeping;
    std::string title;
    std::string tooltip;

    bool operator==(const StatusItemLook&) const = default;
};

// `statusTitle` is AppState::statusTitle(), `displayName` appDisplayName().
StatusItemLook statusItemLook(const SessionSnapshot& snapshot, std::string_view statusTitle,
                              const std::vector<std::string>& frozenNames, std::string_view displayName);

// The title of the strip's window: its own, not the app's name, so that a
// user who finds the app's windows by that name (`wmctrl -a`) reaches the
// dashboard.
UIText statusStripWindowTitle();

// The picture's file in the bundle's Pellwick folder.
std::string_view pictureFileName(StatusPicture picture);

} // namespace qvn
