#pragma once
// The symbol beside each tab's name in the dashboard's sidebar.

#include "QuorvaneApp/State/DashboardTab.hpp"

#include <string_view>

namespace qvn {

std::string_view sidebarSymbol(DashboardTab tab);

} // namespace qvn
