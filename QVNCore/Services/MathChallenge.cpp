/*
 * Builds arithmetic problems from random bits and checks the answers given to them. make() draws
 * the problems one after another, each as operation, left operand, right operand, all through
 * draw() and from one source of bits. The same sequence of bits therefore gives the same
 * challenge. A problem works out its answer once, when constructed, and validate() compares with
 * that.
 */
#include "QVNCore/Services/MathChallenge.hpp"

#include "platform/Posix.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace qvn {
namespace {

struct Range {
    std::int64_t lowest;
    std::int64_t highest;
};

// Uniform over the range: draws in the top part of the 64-bit space that
// does not divide evenly are rejected, so no value is favoured.
std::int64_t draw(Range range, const MathChallenge::RandomBits& random) {
    const auto span = static_cast<std::uint64_t>(range.highest - range.lowest) + 1;
    // The unsigned wrap makes this 2^64 mod span, the count of draws to reject, and the lowest
    // values are the ones dropped. For 0 to 2 the span is 3 and the result 1, so only a draw of 0
    // is repeated and the rest divide evenly by 3.
    const std::uint64_t rejectBelow = (0 - span) % span;
    std::uint64_t bits = random();
    while (bits < rejectBelow) bits = random();
    return range.lowest + static_cast<std::int64_t>(bits % span);
}

MathProblem drawProblem(const MathChallenge::RandomBits& random) {
    // The enumerators are 0, 1 and 2 in declaration order, so each draw names one of them.
    const auto operation = static_cast<MathOperation>(draw({0, 2}, random));
    switch (operation) {
    case MathOperation::add: {
        const std::int64_t left = draw({11, 99}, random);
        return {left, draw({11, 99}, random), operation};
    }
    case MathOperation::subtract: {
        const std::int64_t left = draw({20, 99}, random);
        // The left operand bounds the right, so the answer is never negative: 20 allows 1 to 20
        // and answers from 19 down to 0.
        return {left, draw({1, left}, random), operation};
    }
    case MathOperation::multiply: {
        const std::int64_t left = draw({3, 12}, random);
        return {left, draw({3, 12}, random), operation};
    }
    }
    return {0, 0, operation};
}

std::uint64_t secureRandomBits() {
    std::uint64_t bits = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&bits);
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so the loop requests the rest. A failure
    // throws rather than returning partly filled bits.
    while (filled < sizeof bits) {
        const ssize_t got = platform::retryAfterSignal([&] { return ::getrandom(bytes + filled, sizeof bits - filled, 0); });
        if (got < 0) throw std::system_error(errno, std::generic_category(), "Could not read the secure random source");
        filled += static_cast<std::size_t>(got);
    }
    return bits;
}

} // namespace

std::string_view symbol(MathOperation operation) {
    switch (operation) {
    case MathOperation::add:
        return "+";
    case MathOperation::subtract:
        return "-";
    case MathOperation::multiply:
        return "\u00D7";
    }
    return {};
}

// Does not check for overflow; the operands drawn by drawProblem() keep the answer between 0 and
// 198.
MathProblem::MathProblem(std::int64_t left, std::int64_t right, MathOperation operation)
    : left_(left), right_(right), operation_(operation) {
    switch (operation) {
    case MathOperation::add:
        answer_ = left + right;
        break;
    case MathOperation::subtract:
        answer_ = left - right;
        break;
    case MathOperation::multiply:
        answer_ = left * right;
        break;
    }
}

std::string MathProblem::text() const {
    return std::to_string(left_) + " " + std::string(symbol(operation_)) + " " + std::to_string(right_);
}

MathChallenge MathChallenge::make(std::int64_t count) { return make(count, secureRandomBits); }

MathChallenge MathChallenge::make(std::int64_t count, const RandomBits& random) {
    MathChallenge challenge;
    for (std::int64_t index = 0; index < count; ++index) challenge.problems.push_back(drawProblem(random));
    return challenge;
}

bool MathChallenge::validate(const std::vector<std::int64_t>& answers) const {
    // This form of std::equal compares the lengths too, so a missing or extra answer fails.
    // Without problems only an empty list passes.
    return std::equal(problems.begin(), problems.end(), answers.begin(), answers.end(),
                      [](const MathProblem& problem, std::int64_t answer) { return problem.answer() == answer; });
}

} // namespace qvn
