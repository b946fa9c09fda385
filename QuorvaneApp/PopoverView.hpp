#pragma once
// The menu-bar popover's content until its real view arrives: one button
// per session preset and one that opens the dashboard. It is the kit root of
// what it shows.

#include "QuorvaneApp/State/StatusMenuModel.hpp"

#include <QWidget>

#include <vector>

namespace qvn {

class SessionControl;

class PopoverView final : public QWidget {
public:
    // `session` outlives the view.
    PopoverView(SessionControl& session, const std::vector<SessionPreset>& presets, QWidget* parent = nullptr);
};

} // namespace qvn
