#pragma once
// Lets work that runs on several threads take one step in the order it was
// handed out: a turn is taken where the order is known (the caller's
// thread), and the thread that does the work waits for that turn before its
// step and passes it on after. A turn dropped unused passes by itself, so it
// never holds up the turns after it.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace qvn {

class TurnOrder {
public:
    class Turn {
    public:
        Turn(Turn&& other) noexcept;
        Turn& operator=(Turn&&) = delete;
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() { pass(); }

        // Blocks until every turn taken before this one has passed.
        void wait() const;
        // Lets the next turn go; later calls do nothing.
        void pass();

    private:
        friend class TurnOrder;
        Turn(std::shared_ptr<TurnOrder> order, std::uint64_t number) : order_(std::move(order)), number_(number) {}

        std::shared_ptr<TurnOrder> order_;
        std::uint64_t number_;
    };

    // Turns come after every turn taken before them. Thread-safe.
    static Turn take(const std::shared_ptr<TurnOrder>& order);

private:
    void passed(std::uint64_t number);
    void waitFor(std::uint64_t number);

    std::mutex mutex_;
    std::condition_variable moved_;
    std::uint64_t taken_ = 0;
    // The turn whose step may run; every turn before it has passed.
    std::uint64_t current_ = 0;
    // Turns that passed while one before them had not (dropped unused).
    std::set<std::uint64_t> passedAhead_;
};

} // namespace qvn
