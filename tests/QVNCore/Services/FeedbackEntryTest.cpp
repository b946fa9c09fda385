/*
 * Fixes the JSON form of a single feedback entry in both directions. A shared sample is encoded
 * and compared byte for byte, decoded again for equality, and then hand-written JSON probes which
 * departures the decoder tolerates and which raise JsonError.
 */
#include "QVNCore/Services/FeedbackEntry.hpp"

#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace qvn {
namespace {

// The quoted word forces escaping in the encoded message, and the diagnostics are listed with os
// before cpu so that the sorted output is visible.
FeedbackEntry sample() {
    return {"6F1C", *parseIso8601("2026-05-04T09:30:00Z"), FeedbackCategory::idea, "Make it \"faster\"",
            std::nullopt, {{"os", "14.5"}, {"cpu", "arm64"}}};
}

TEST(FeedbackEntry, CompactSortedGoldenForm) {
    FeedbackEntry entry = sample();
    // Keys are in alphabetical order at both levels and there is no whitespace. An absent email is
    // left out entirely instead of being written as null.
    EXPECT_EQ(encodeFeedbackEntry(entry),
              R"({"category":"idea","createdAt":"2026-05-04T09:30:00Z","diagnostics":{"cpu":"arm64","os":"14.5"},)"
              R"("id":"6F1C","message":"Make it \"faster\""})");
    entry.email = "ann@example.com";
    entry.diagnostics.clear();
    entry.createdAt += 0.75; // stored in whole seconds
    // The added 0.75 seconds vanish from the timestamp. Empty diagnostics still appear as {},
    // since the decoder insists on that key, and email takes its sorted place before id.
    EXPECT_EQ(encodeFeedbackEntry(entry),
              R"({"category":"idea","createdAt":"2026-05-04T09:30:00Z","diagnostics":{},)"
              R"("email":"ann@example.com","id":"6F1C","message":"Make it \"faster\""})");
}

TEST(FeedbackEntry, DecodesLenientlyWhereAllowed) {
    const FeedbackEntry entry = sample();
    EXPECT_EQ(decodeFeedbackEntry(encodeFeedbackEntry(entry)), entry);
    // A null email reads like a missing one, unknown keys are skipped, and an empty message is
    // allowed.
    const auto read = decodeFeedbackEntry(R"({"id":"x","createdAt":"2026-05-04T09:30:00Z","category":"bug",)"
                                          R"("message":"","diagnostics":{},"email":null,"extra":[1]})");
    EXPECT_EQ(read.email, std::nullopt);
    EXPECT_TRUE(read.diagnostics.empty());
    EXPECT_EQ(decodeFeedbackEntry(R"({"id":"x","createdAt":"2026-05-04T09:30:00Z","category":"praise",)"
                                  R"("message":"m","diagnostics":{},"email":"a@b.c"})")
                  .email,
              "a@b.c");
}

TEST(FeedbackEntry, RejectsWhatTheFormDoesNotAllow) {
    // The valid remainder shared by several cases, lacking id and category, so that each of those
    // cases has one deliberate defect.
    const std::string good = R"("createdAt":"2026-05-04T09:30:00Z","message":"m","diagnostics":{})";
    const struct { const char* name; std::string json; } cases[] = {
        {"capitalised category", R"({"id":"x","category":"Bug",)" + good + "}"},
        {"missing category", R"({"id":"x",)" + good + "}"},
        {"missing diagnostics", R"({"id":"x","category":"bug","createdAt":"2026-05-04T09:30:00Z","message":"m"})"},
        {"diagnostics not strings", R"({"id":"x","category":"bug","createdAt":"2026-05-04T09:30:00Z",)"
                                    R"("message":"m","diagnostics":{"n":1}})"},
        {"fractional seconds", R"({"id":"x","category":"bug","createdAt":"2026-05-04T09:30:00.5Z",)"
                               R"("message":"m","diagnostics":{}})"},
        {"numeric date", R"({"id":"x","category":"bug","createdAt":12,"message":"m","diagnostics":{}})"},
        {"null id", R"({"id":null,"category":"bug",)" + good + "}"},
        {"numeric email", R"({"id":"x","category":"bug","email":5,)" + good + "}"},
        {"not an object", "[]"},
    };
    // Wrong types, missing keys and bad values must surface as the same exception type. Fractional
    // seconds are refused here although the encoder accepts them in createdAt and drops them.
    for (const auto& c : cases) EXPECT_THROW(decodeFeedbackEntry(c.json), JsonError) << c.name;
}

} // namespace
} // namespace qvn
