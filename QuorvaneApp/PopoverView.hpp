#pragma once
// The menu-bar popover's content until its real view arrives: one button
// per session preset and one that opens the dashboard.

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/StatusMenuModel.hpp"

#include <QWidget>

#include <memory>
#include <vector>

namespace qvn {

class PopoverView final : public QWidget {
public:
    PopoverView(std::shared_ptr<AppState> state, const std::vector<SessionPreset>& presets, QWidget* parent = nullptr);

private:
    std::shared_ptr<AppState> state_;
};

} // namespace qvn
