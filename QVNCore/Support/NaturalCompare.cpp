#include "QVNCore/Support/NaturalCompare.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <memory>

namespace qvn {
namespace {

// The root locale keeps the order the same on every machine, whatever the
// environment's language. Built once and then only read, which ICU allows
// from any thread.
const icu::Collator* collator() {
    static const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::TERTIARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        return made;
    }();
    return instance.get();
}

std::strong_ordering toOrdering(UCollationResult result) {
    if (result == UCOL_LESS) return std::strong_ordering::less;
    if (result == UCOL_GREATER) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

} // namespace

std::strong_ordering naturalCompare(std::string_view a, std::string_view b) {
    if (const icu::Collator* ordering = collator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = ordering->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL) return toOrdering(result);
    }
    return a <=> b;
}

} // namespace qvn
