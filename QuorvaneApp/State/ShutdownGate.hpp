#pragma once
// Closes the app to new work while it gives everything back before it ends.
// The quit latch, once set, stays set; a Hold (which Nuclear takes for its
// run) closes the gate until it ends, whether its task returned, threw or
// was destroyed. While the gate is closed, timers and watchers start
// nothing, and actions that hold sleep off, stop or demote processes return
// at once; giving back still runs. A task checks the gate again after each
// wait. A Hold may outlive the gate.

#include <memory>

namespace qvn {

class ShutdownGate {
public:
    class [[nodiscard]] Hold {
    public:
        Hold(Hold&& other) noexcept = default;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

    private:
        friend class ShutdownGate;
        explicit Hold(std::weak_ptr<int> holds) : holds_(std::move(holds)) {}
        void release();

        std::weak_ptr<int> holds_;
    };

    bool isOpen() const { return !quitting_ && *holds_ == 0; }
    bool isQuitting() const { return quitting_; }

    // Closes the gate for good.
    void latchQuit() { quitting_ = true; }
    Hold hold();

private:
    bool quitting_ = false;
    std::shared_ptr<int> holds_ = std::make_shared<int>(0);
};

} // namespace qvn
