/*
 * Runs each operation as a static coroutine that holds a LifetimeRef and locks it anew after an
 * await before touching members, so a part destroyed midway ends the work. A tick brings the agent
 * rows up to date, then leaseRun sums their declarations and asks the session for a change only
 * when the wanted lease differs from the last confirmed one. settleLease publishes and logs the
 * answer. Rule changes share one busy key and publish the store's rows afterwards.
 */
#include "QuorvaneApp/State/AgentLeases.hpp"

#include "QVNCore/Async/Detached.hpp"

#include <chrono>
#include <utility>
#include <vector>

namespace qvn {
namespace {

constexpr const char* kBusyKey = "agentRules";

DecisionEntry decision(std::string actor, std::string action, std::optional<std::string> reason) {
    DecisionEntry entry;
    entry.actor = std::move(actor);
    entry.action = std::move(action);
    entry.reason = std::move(reason);
    return entry;
}

// A user's agent rule change: the target's value and kind, and the mode
// when one was stored.
DecisionEntry ruleDecision(std::string action, const AgentRuleTarget& target, std::optional<RuleMode> mode) {
    DecisionEntry entry = decision("user", std::move(action), std::string(toString(target.kind)));
    // The kind goes into reason and the value into intent: a project rule for "web" is logged with
    // reason "project" and intent "web".
    entry.intent = target.value;
    if (mode) entry.state = std::string(toString(*mode));
    return entry;
}

} // namespace

// Members are built in the order the class declares them, so clock_ is read from rules before
// rules is moved into the store. Keep clock_ declared ahead of agentRules_.
AgentLeases::AgentLeases(AppContext& context, SessionControl& session, AgentRulesStore::Dependencies rules,
                         StateLocation decisionsURL)
    : context_(context),
      session_(session),
      clock_(rules.clock),
      agentRules_(AgentRulesStore::create(context.executor(), std::move(rules))),
      decisionLog_(std::move(decisionsURL)) {
    // The store's operations may outlive this part; then nothing is front.
    agentRules_->setFrontmostBundle([self = lifetime_.ref(*this)]() -> std::optional<std::string> {
        const auto live = self.lock();
        return live ? live->context_.frontmostBundleId() : std::nullopt;
    });
}

Task<void> AgentLeases::tickAgentRules() { return tickRun(lifetime_.ref(*this)); }
Task<void> AgentLeases::updateWakeLeases() { return leaseRun(lifetime_.ref(*this)); }
Task<void> AgentLeases::restoreAgentRules() { return restoreRun(lifetime_.ref(*this)); }
Task<void> AgentLeases::sleepNow() { return sleepRun(lifetime_.ref(*this)); }

Task<RuleChangeResult> AgentLeases::setAgentRule(AgentRuleTarget target, RuleMode mode) {
    return setRuleRun(lifetime_.ref(*this), std::move(target), mode);
}

Task<bool> AgentLeases::removeAgentRule(AgentRuleTarget target) {
    return removeRuleRun(lifetime_.ref(*this), std::move(target));
}

// With agent-native rules off, rows or processes still under control are
// given back; the lease then follows the (empty) rows.
Task<void> AgentLeases::tickRun(Self self) {
    // Stays invalid when the rules are off and nothing is left to give back; the tick then goes
    // straight to the lease.
    Task<void> step;
    bool native = false;
    if (const auto live = self.lock()) {
        native = live->session_.config().value().agentNativeRules;
        if (native) {
            step = live->agentRules_->tick();
        } else if (!live->agentRulesState_.value().sessions.empty() || !live->agentRules_->controlled().empty()) {
            step = live->agentRules_->restoreAll();
        }
    } else {
        co_return;
    }
    if (step.valid()) {
        co_await std::move(step);
        const auto live = self.lock();
        if (!live) co_return;
        // The switch may flip while the step runs, so this goes by the value read before the wait:
        // the rows follow the step that really ran.
        if (native) {
            live->agentRulesState_.setIfChanged(live->agentRules_->state());
        } else {
            live->clearRows();
        }
    }
    co_await leaseRun(self);
}

WakeLeaseSummary AgentLeases::summarize() const {
    std::vector<AgentIntent> intents;
    for (const AgentRulesState::SessionRow& row : agentRulesState_.value().sessions) {
        // A row without a declaration has no say in the lease.
        if (row.declaration) intents.push_back(*row.declaration);
    }
    return WakeLease::summarize(intents, clock_());
}

Task<void> AgentLeases::leaseRun(Self self) {
    WakeLeaseSummary summary;
    bool wanted = false;
    // Filled while the part is locked and awaited after that scope has ended, so live is not kept
    // across the wait.
    Task<AgentLeaseOutcome> asking;
    if (const auto live = self.lock()) {
        summary = live->summarize();
        // Published before the early returns, so the summary stays current even when the lease
        // itself does not change.
        live->leaseSummary_.setIfChanged(summary);
        SessionControl& session = live->session_;
        // While the override is on, running work counts as no wish for a lease, so a lease still
        // held is given back.
        wanted = summary.shouldKeepAwake() && !session.leasesOverriddenUntilNextManualStart();
        if (wanted == live->agentLeaseActive_.value()) co_return;
        // Only taking a lease needs the gate open; a release still goes through during a quit.
        if (wanted && !live->context_.shuttingDown().isOpen()) co_return;
        asking = session.setAgentLeaseActive(wanted);
    } else {
        co_return;
    }
    const AgentLeaseOutcome outcome = co_await std::move(asking);
    // What the store answered is recorded even when the gate closed
    // meanwhile: the quit gives sleep back through the store.
    if (const auto live = self.lock()) live->settleLease(wanted, summary, outcome);
}

void AgentLeases::settleLease(bool wanted, const WakeLeaseSummary& summary, const AgentLeaseOutcome& outcome) {
    // The session's answer is published, not the wish. After a refusal this stays false, so the
    // next tick finds wanted true against false and asks again.
    agentLeaseActive_.setIfChanged(outcome.effective);
    const std::size_t holders = summary.holders().size();
    if (!wanted) {
        leaseRejectionReason_.setIfChanged(std::nullopt);
        // A summary that still wants the Mac awake can only get here through the override, which
        // is logged as "manual sleep".
        recordLease("lease.release", summary.shouldKeepAwake() ? "manual sleep" : "no active lease", holders);
        return;
    }
    if (outcome.effective) {
        leaseRejectionReason_.setIfChanged(std::nullopt);
        recordLease("lease.acquire", "task running", holders);
        return;
    }
    std::string reason = outcome.reason.value_or("unknown");
    // Since a refused lease is asked for again on later ticks, the same reason is logged once and
    // not at each try. A new reason, or a refusal after a lease was held or released, is logged
    // anew.
    if (leaseRejectionReason_.value() == reason) return;
    leaseRejectionReason_.set(reason);
    recordLease("lease.rejected", std::move(reason), holders);
}

Task<RuleChangeResult> AgentLeases::setRuleRun(Self self, AgentRuleTarget target, RuleMode mode) {
    // Lives in the coroutine frame, so the key stays held across the wait until the operation
    // ends.
    std::optional<BusyKeys::Hold> hold;
    Task<RuleChangeResult> setting;
    if (const auto live = self.lock(); live && live->context_.shuttingDown().isOpen()) {
        hold = live->context_.busy().tryHold(kBusyKey);
        if (hold) setting = live->agentRules_->set(target, mode);
    }
    // Reached without a task when the part is gone, the gate is closed or another rule change
    // holds the key. No banner is shown and nothing is logged.
    if (!setting.valid()) co_return RuleChangeResult::invalid();
    const RuleChangeResult result = co_await std::move(setting);
    const auto live = self.lock();
    // The store has already answered, so the caller still gets the result; only the banner, rows
    // and log are skipped.
    if (!live) co_return result;
    const bool ok = result.kind == RuleChangeResult::Kind::ok;
    if (ok) {
        live->context_.clearBanner();
    } else {
        live->showRuleError("Could not save that agent rule.");
    }
    // Published after a failure too, so the rows show what the store holds and not what was asked
    // for.
    live->agentRulesState_.setIfChanged(live->agentRules_->state());
    if (ok) {
        live->record(ruleDecision("rule.set", target, mode));
    }
    co_return result;
}

// Follows the same steps as setRuleRun with the same busy key, but does not ask the shutting-down
// gate, and a success leaves the banner alone.
Task<bool> AgentLeases::removeRuleRun(Self self, AgentRuleTarget target) {
    std::optional<BusyKeys::Hold> hold;
    Task<bool> removing;
    if (const auto live = self.lock()) {
        hold = live->context_.busy().tryHold(kBusyKey);
        if (hold) removing = live->agentRules_->remove(target);
    }
    if (!removing.valid()) co_return false;
    const bool removed = co_await std::move(removing);
    const auto live = self.lock();
    if (!live) co_return removed;
    if (!removed) live->showRuleError("Could not remove that agent rule.");
    live->agentRulesState_.setIfChanged(live->agentRules_->state());
    if (removed) {
        live->record(ruleDecision("rule.clear", target, std::nullopt));
    }
    co_return removed;
}

// The store's own write failure when it has one; it keeps the last one.
void AgentLeases::showRuleError(const std::string& fallback) {
    context_.showBanner(agentRules_->lastError().value_or(fallback), Tone::error);
}

Task<void> AgentLeases::restoreRun(Self self) {
    Task<void> restoring;
    if (const auto live = self.lock()) restoring = live->agentRules_->restoreAll();
    if (!restoring.valid()) co_return;
    co_await std::move(restoring);
    if (const auto live = self.lock()) {
        // The rows must be empty before leaseRun sums them up: with no declarations left, it finds
        // no reason to keep the lease.
        live->clearRows();
    } else {
        co_return;
    }
    co_await leaseRun(self);
}

void AgentLeases::setAgentNativeRules(bool value) {
    if (value == session_.config().value().agentNativeRules) return;
    // Changed before either task is started, because tickRun reads the switch from the
    // configuration.
    session_.setAgentNativeRules(value);
    // Turning off restores even during a quit, while turning on starts a tick only with the gate
    // open and an Above attached.
    if (!value) {
        spawn(context_.executor(), restoreAgentRules());
    } else if (above_ && context_.shuttingDown().isOpen()) {
        spawn(context_.executor(), above_->tickRules());
    }
}

Task<void> AgentLeases::sleepRun(Self self) {
    Task<void> stopping;
    if (const auto live = self.lock()) stopping = live->session_.stop("sleep now");
    if (!stopping.valid()) co_return;
    co_await std::move(stopping);
    // The lease is given up after the session has stopped. Each step locks again, so a part that
    // went away in between ends the sequence there.
    Task<AgentLeaseOutcome> releasing;
    if (const auto live = self.lock()) releasing = live->session_.setAgentLeaseActive(false);
    if (!releasing.valid()) co_return;
    co_await std::move(releasing);
    const auto live = self.lock();
    if (!live) co_return;
    live->agentLeaseActive_.set(false);
    live->leaseRejectionReason_.set(std::nullopt);
    live->record(decision("user", "sleep.now", "manual"));
    live->refresh();
    if (live->above_) live->above_->updateUITimer();
}

void AgentLeases::refresh() {
    if (above_) {
        above_->refresh();
    } else {
        session_.refresh();
    }
}

void AgentLeases::record(DecisionEntry entry) {
    // The cast drops the fraction: 12.9 seconds are logged as 12.
    entry.ts = std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
    decisionLog_.append(entry);
}

void AgentLeases::recordLease(std::string action, std::string reason, std::size_t holders) {
    DecisionEntry entry = decision("agent", std::move(action), std::move(reason));
    entry.holders = static_cast<std::int64_t>(holders);
    record(std::move(entry));
}

} // namespace qvn
