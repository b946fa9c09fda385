/*
 * Passes the overlay calls on to an inner windowless overlay, which holds the actual groups, so
 * tests get its behaviour along with the count.
 */
#pragma once
// The windowless frost overlay, counting how often the settings were
// reapplied to it.

#include "QuorvaneApp/State/FrostOverlay.hpp"

namespace qvn::testing {

struct CountingFrostOverlay final : FrostOverlay {
    // The hooks move into the inner overlay, and the wrapper keeps none.
    explicit CountingFrostOverlay(Hooks hooks) : inner(std::move(hooks)) {}
    void show(const SampledApp& app) override { inner.show(app); }
    void melt(const std::string& name, bool animated) override { inner.melt(name, animated); }
    void prune(const std::set<std::string>& keeping) override { inner.prune(keeping); }
    void reapplySettings() override {
        // Raised before forwarding, so anything the inner call sets off already sees the new
        // count.
        ++restyles;
        inner.reapplySettings();
    }
    void tearDown() override { inner.tearDown(); }
    void closeAll() override { inner.closeAll(); }
    std::vector<std::string> groupNames() const override { return inner.groupNames(); }

    WindowlessFrostOverlay inner;
    int restyles = 0;
};

} // namespace qvn::testing
