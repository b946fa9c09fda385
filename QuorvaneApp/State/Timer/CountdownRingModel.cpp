/*
 * Computes the ring's look from one snapshot and, separately, the animations from the kinds before
 * and after a change. Nothing is remembered here: the caller supplies the previous kind, or none
 * for the first snapshot.
 */
#include "QuorvaneApp/State/Timer/CountdownRingModel.hpp"

#include "QuorvaneApp/State/DisplayFormat.hpp"

#include <algorithm>

namespace qvn {
namespace {

double progress(const SessionSnapshot& snapshot) {
    switch (snapshot.kind) {
    case SessionKind::forever:
        return 1;
    case SessionKind::timed:
        // Guards the division below; a timed session without a positive total draws no arc.
        if (snapshot.totalDuration <= 0) return 0;
        // Converted before dividing, since 1800 / 3600 in integers would be 0, not 0.5. The clamp
        // covers a remaining time that is negative or above the total.
        return std::clamp(static_cast<double>(snapshot.remaining) / static_cast<double>(snapshot.totalDuration), 0.0,
                          1.0);
    case SessionKind::idle:
        break;
    }
    return 0;
}

std::string centreText(const SessionSnapshot& snapshot) {
    switch (snapshot.kind) {
    case SessionKind::forever:
        return "∞";
    case SessionKind::timed:
        return formatDuration(snapshot.remaining);
    case SessionKind::idle:
        break;
    }
    return "00:00";
}

UIText caption(SessionKind kind) {
    switch (kind) {
    case SessionKind::timed:
        return uiKey("left");
    case SessionKind::forever:
        return uiKey("forever");
    case SessionKind::idle:
        break;
    }
    return uiKey("ready");
}

} // namespace

RingModel ringModel(const SessionSnapshot& snapshot, bool motionReduced) {
    RingModel model;
    model.progress = progress(snapshot);
    model.centreText = centreText(snapshot);
    model.caption = caption(snapshot.kind);
    // Reads the centre text set above, so that assignment has to come first.
    model.accessibleLabel = uiKey("Session %1", {model.centreText});
    if (snapshot.isActive()) {
        model.glow = Paint{palette::amber, 0.45};
        model.glowRadius = 7;
        if (!motionReduced) model.scale = 1.03;
    }
    return model;
}

bool shouldPulse(std::optional<SessionKind> previousKind, SessionKind newKind, bool motionReduced) {
    // An empty previousKind compares unequal to idle, which rules out a pulse on the first
    // snapshot.
    return previousKind == SessionKind::idle && newKind != SessionKind::idle && !motionReduced;
}

HaloLook halo(double progress) {
    // Halfway, at 0.5, the scale is 1.15 and the opacity 0.275. The lower bound keeps the opacity
    // from going negative for a phase past 1.
    return {1 + 0.3 * progress, std::max(0.0, (1 - progress) * 0.55)};
}

RingAnimations ringAnimations(std::optional<SessionKind> previousKind, SessionKind newKind, bool motionReduced) {
    const bool kindChanged = previousKind && *previousKind != newKind;
    if (!kindChanged || motionReduced) return {};
    // From timed to forever the arc and spring run without the pulse; from idle to timed all three
    // do.
    return {true, true, shouldPulse(previousKind, newKind, motionReduced)};
}

} // namespace qvn
