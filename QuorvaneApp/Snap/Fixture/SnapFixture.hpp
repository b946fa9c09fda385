#pragma once
// A fixture of the snapshot tool: the state a view is drawn in, as one JSON
// object. Its members, every one optional:
//
//   snapView            text     the view to draw (the command line's --view
//                                wins); see qvn-snap --list
//   now                 text     the wall clock, fixed: "2026-12-14T05:52:54Z"
//   timeZone            text     an IANA zone such as "Asia/Shanghai"
//   lowMotion           Boolean  the root's low-motion value
//   reduceMotion        Boolean  the user's Reduce motion
//   reduceTransparency  Boolean  the user's Reduce transparency
//   systemGlass         Boolean  draw as on macOS 26, with the system glass
//   view                object   the view's own state (a query, an open
//                                sheet), keys registered by the view
//   <part field>        …        a published field of a part, in its
//                                record's JSON shape (PartFixtureFields)
//
// An unknown member, or one of the wrong type, is a FixtureError naming it;
// a bad fixture never gives a picture.

#include "QVNCore/Support/Json.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace qvn {

class FixtureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SnapFixture {
    std::optional<std::string> snapView;
    std::optional<double> now;  // seconds since 1970
    std::optional<std::string> timeZone;
    bool lowMotion = false;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool systemGlass = false;
    nlohmann::json view = nlohmann::json::object();
    // The part fields, checked, to be applied once the state exists.
    nlohmann::json partFields = nlohmann::json::object();
};

// The kinds a member may hold, for the checks and the tool's --list.
enum class FixtureKind { boolean, text, number, object, array };
const char* kindName(FixtureKind kind);

// Reads and checks the top level; the view's own keys are checked against
// the view with checkViewState.
SnapFixture readSnapFixture(const nlohmann::json& fixture);
SnapFixture readSnapFixtureFile(const std::string& path);

// Every key of `view` must be one the view registered, of its kind.
void checkViewState(const nlohmann::json& view, const std::map<std::string, FixtureKind>& keys);

// Throws a FixtureError naming `member` unless `value` is of `kind`.
void expectKind(const nlohmann::json& value, FixtureKind kind, const std::string& member);

} // namespace qvn
