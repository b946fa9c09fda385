#pragma once
// The math challenge: a few mental-arithmetic problems that must all be
// answered right, in order.

#include "QVNCore/Support/EnumTexts.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

enum class MathOperation { add, subtract, multiply };

template <>
struct EnumTexts<MathOperation> {
    static constexpr std::array<EnumText<MathOperation>, 3> cases{{
        {MathOperation::add, "add"},
        {MathOperation::subtract, "subtract"},
        {MathOperation::multiply, "multiply"},
    }};
};

// "+", "-" (hyphen-minus) or "×" (U+00D7).
std::string_view symbol(MathOperation operation);

class MathProblem {
public:
    MathProblem(std::int64_t left, std::int64_t right, MathOperation operation);

    std::int64_t left() const { return left_; }
    std::int64_t right() const { return right_; }
    MathOperation operation() const { return operation_; }
    std::int64_t answer() const { return answer_; }
    // "7 × 9": no "=" and no answer.
    std::string text() const;

    bool operator==(const MathProblem&) const = default;

private:
    std::int64_t left_;
    std::int64_t right_;
    MathOperation operation_;
    std::int64_t answer_ = 0;
};

struct MathChallenge {
    // 64 uniformly random bits per call.
    using RandomBits = std::function<std::uint64_t()>;

    std::vector<MathProblem> problems;

    // `count` problems (none for zero or less), each operation equally
    // likely, operands uniform over its ranges: add 11–99 and 11–99,
    // subtract 20–99 and 1 to the left operand, multiply 3–12 and 3–12. The
    // first form draws from the system's secure random source.
    static MathChallenge make(std::int64_t count);
    static MathChallenge make(std::int64_t count, const RandomBits& random);

    // One answer per problem, in order, each equal to its problem's answer.
    bool validate(const std::vector<std::int64_t>& answers) const;

    bool operator==(const MathChallenge&) const = default;
};

} // namespace qvn
