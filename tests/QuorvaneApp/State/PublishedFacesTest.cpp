// Only a part writes its state: every published face a part hands out is
// read-only, even through a part that is not const. Setting a value through
// one of them must not build.

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/BlockersAndDisk.hpp"
#include "QuorvaneApp/State/BusyKeys.hpp"
#include "QuorvaneApp/State/CoreLoadModel.hpp"
#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/State/FocusControl.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"

#include <type_traits>
#include <utility>

namespace qvn {
namespace {

// Asks only whether the call would compile; nothing runs. Passing face.value() back to set gives
// an argument of the right type whatever the face publishes. With a const reference as Face, a set
// that is not const cannot be called, so the answer is false.
template <class Face>
concept Settable = requires(Face face) { face.set(face.value()); };

// `read` takes the part as a writable reference and returns one face.
template <class Part, class Read>
constexpr bool readOnly(Read) {
    // The argument only supplies the lambda's type and is never called, so no part has to be
    // built. Part& is deliberately not const: an accessor must hand out a read-only face even to a
    // caller holding a writable part.
    return !Settable<std::invoke_result_t<Read, Part&>>;
}

// The check itself tells a writable face from a read-only one.
static_assert(Settable<Published<bool>&>);
// Without this pair, a concept that was false for everything would let all the checks below pass.
static_assert(!Settable<const Published<bool>&>);

// decltype(auto) keeps the accessor's exact return type. Plain auto would drop the reference and
// the const, turning const Published<bool>& into Published<bool>, which counts as settable. The
// lambda's body follows the macro and must call its parameter p.
#define QVN_FACE(part) [](part & p) -> decltype(auto)

// Checked while compiling, so a face that becomes writable stops the build. Nothing lists the
// accessors by itself: a new published face needs its own line.
static_assert(readOnly<AppContext>(QVN_FACE(AppContext) { return p.banner(); }));
static_assert(readOnly<BusyKeys>(QVN_FACE(BusyKeys) { return p.keys(); }));

static_assert(readOnly<SessionControl>(QVN_FACE(SessionControl) { return p.snapshot(); }));
// Settings change through the part's setters, such as setForceSleep; a writable face here would
// let a caller publish a configuration past them.
static_assert(readOnly<SessionControl>(QVN_FACE(SessionControl) { return p.config(); }));
static_assert(readOnly<SessionControl>(QVN_FACE(SessionControl) { return p.helperSleepDisabled(); }));
static_assert(readOnly<SessionControl>(QVN_FACE(SessionControl) { return p.lowPowerMode(); }));
static_assert(readOnly<SessionControl>(QVN_FACE(SessionControl) { return p.helperError(); }));
static_assert(readOnly<SessionControl>(QVN_FACE(SessionControl) { return p.powerSnapshot(); }));
static_assert(readOnly<SessionControl>(QVN_FACE(SessionControl) { return p.nuclearReady(); }));

// The part is named twice on each line, as template argument and in the macro, and the two must
// agree: the lambda is invoked with the first and takes the second.
static_assert(readOnly<WorkloadControl>(QVN_FACE(WorkloadControl) { return p.memory(); }));
static_assert(readOnly<WorkloadControl>(QVN_FACE(WorkloadControl) { return p.rulesState(); }));
static_assert(readOnly<WorkloadControl>(QVN_FACE(WorkloadControl) { return p.runningApps(); }));
static_assert(readOnly<WorkloadControl>(QVN_FACE(WorkloadControl) { return p.frozenNames(); }));

static_assert(readOnly<AgentLeases>(QVN_FACE(AgentLeases) { return p.agentRulesState(); }));
static_assert(readOnly<AgentLeases>(QVN_FACE(AgentLeases) { return p.leaseSummary(); }));
static_assert(readOnly<AgentLeases>(QVN_FACE(AgentLeases) { return p.agentLeaseActive(); }));
static_assert(readOnly<AgentLeases>(QVN_FACE(AgentLeases) { return p.leaseRejectionReason(); }));

static_assert(readOnly<BackpackControl>(QVN_FACE(BackpackControl) { return p.temperatureC(); }));
static_assert(readOnly<BackpackControl>(QVN_FACE(BackpackControl) { return p.lidClosed(); }));
static_assert(readOnly<BackpackControl>(QVN_FACE(BackpackControl) { return p.backpackStatus(); }));
static_assert(readOnly<BackpackControl>(QVN_FACE(BackpackControl) { return p.thermalLevel(); }));

static_assert(readOnly<FocusControl>(QVN_FACE(FocusControl) { return p.focusState(); }));
static_assert(readOnly<FocusControl>(QVN_FACE(FocusControl) { return p.installedFocusApps(); }));
static_assert(readOnly<FocusControl>(QVN_FACE(FocusControl) { return p.focusVaultEligibility(); }));

// Renaming or removing an accessor also breaks its line here, since the body must still compile.
static_assert(readOnly<BlockersAndDisk>(QVN_FACE(BlockersAndDisk) { return p.assertions(); }));
static_assert(readOnly<BlockersAndDisk>(QVN_FACE(BlockersAndDisk) { return p.assertionsUpdated(); }));
static_assert(readOnly<BlockersAndDisk>(QVN_FACE(BlockersAndDisk) { return p.diskItems(); }));
static_assert(readOnly<BlockersAndDisk>(QVN_FACE(BlockersAndDisk) { return p.scanningDisk(); }));

static_assert(readOnly<CoreLoadModel>(QVN_FACE(CoreLoadModel) { return p.sample(); }));

// Lines for further parts belong above the #undef, which keeps the macro local to these checks.
static_assert(readOnly<DashboardActivity>(QVN_FACE(DashboardActivity) { return p.dashboardVisible(); }));
static_assert(readOnly<DashboardActivity>(QVN_FACE(DashboardActivity) { return p.requestedTab(); }));
static_assert(readOnly<DashboardActivity>(QVN_FACE(DashboardActivity) { return p.tabRequestNonce(); }));
static_assert(readOnly<DashboardActivity>(QVN_FACE(DashboardActivity) { return p.setupVisible(); }));
static_assert(readOnly<DashboardActivity>(QVN_FACE(DashboardActivity) { return p.tourVisible(); }));
static_assert(readOnly<DashboardActivity>(QVN_FACE(DashboardActivity) { return p.feedbackVisible(); }));

#undef QVN_FACE

} // namespace
} // namespace qvn
