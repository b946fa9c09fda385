#pragma once
// The tool catalog that agent bridges read with `capabilities`: one tool per
// other command, with its name, one line for the agent, the JSON Schema of
// its arguments and whether it is destructive. It is the published
// vocabulary of the control API, so its texts and schemas are fixed here
// rather than derived from the handlers: a bridge must read `command`, never
// derive it from `name`.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <nlohmann/json.hpp>

namespace qvn {

// The 41 tool descriptors in their published order; built on first use and
// the same array from then on. Schemas list no required member: the
// handlers' own checks enforce presence.
const nlohmann::json& toolCatalog();

// The row of capabilities, which ignores its args and never fails.
ControlCommandTable catalogCommands();

} // namespace qvn
