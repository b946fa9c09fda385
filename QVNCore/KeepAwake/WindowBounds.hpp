#pragma once
// The dashboard window's last saved frame, as the window system reports it
// (origin and size in screen points).

#include <nlohmann/json_fwd.hpp>

namespace qvn {

struct WindowBounds {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const WindowBounds&) const = default;
};

void to_json(nlohmann::json& json, const WindowBounds& bounds);

// All four numbers are required; other members are ignored. Throws JsonError.
void from_json(const nlohmann::json& json, WindowBounds& bounds);

} // namespace qvn
