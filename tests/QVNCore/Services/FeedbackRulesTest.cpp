/*
 * Table-driven checks of the pure rules around feedback: which email texts pass, how categories
 * parse and what they default to, and how a URL is split into scheme and host. The tip page test
 * then applies that same URL parser to the configured link.
 */
#include "QVNCore/Services/FeedbackLinks.hpp"
#include "QVNCore/Services/FeedbackRules.hpp"
#include "QVNCore/Services/WebAddress.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(FeedbackRules, EmailCheck) {
    // Blank text passes, which makes the address optional, and surrounding whitespace is ignored.
    // Otherwise there must be one @ with text before it and a domain containing a dot that is
    // neither first nor last. The bytes C2 A0 are a no-break space, which is rejected like an
    // ordinary one.
    const struct { const char* text; bool valid; } cases[] = {
        {"", true},
        {" \n\t", true},
        {"  ann@example.com \n", true},
        {"ann@example..com", true},
        {"a+b!#@mail.example", true},
        {"ann @example.com", false},
        {"ann@exa\xC2\xA0mple.com", false},
        {"example.com", false},
        {"ann@@example.com", false},
        {"a@nn@example.com", false},
        {"@example.com", false},
        {"ann@", false},
        {"ann@localhost", false},
        {"ann@.example.com", false},
        {"ann@example.com.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FeedbackRules::isValidEmail(c.text), c.valid) << "'" << c.text << "'";
}

TEST(FeedbackRules, CategoriesAndTheirDefaults) {
    EXPECT_EQ(allCases<FeedbackCategory>(),
              (std::vector{FeedbackCategory::bug, FeedbackCategory::idea, FeedbackCategory::praise}));
    EXPECT_EQ(enumTitle(FeedbackCategory::praise), "Praise");
    EXPECT_EQ(parseEnum<FeedbackCategory>("idea"), FeedbackCategory::idea);
    // Parsing uses the lower-case raw value, not the displayed title.
    EXPECT_EQ(parseEnum<FeedbackCategory>("Bug"), std::nullopt);
    EXPECT_FALSE(FeedbackRules::defaultIncludeDiagnostics(FeedbackCategory::bug));
    EXPECT_TRUE(FeedbackRules::defaultIncludeDiagnostics(FeedbackCategory::idea));
    EXPECT_TRUE(FeedbackRules::defaultIncludeDiagnostics(FeedbackCategory::praise));
    // The three bytes are U+3000, the ideographic space, so trimming goes beyond ASCII whitespace.
    EXPECT_EQ(FeedbackRules::trimmed("\xE3\x80\x80 hi \n"), "hi");
}

TEST(FeedbackRules, TipPageIsSecureAndGoesNowhere) {
    const auto address = parseWebAddress(FeedbackLinks::tipURL);
    // Fatal because the next lines dereference the optional.
    ASSERT_TRUE(address);
    EXPECT_EQ(address->scheme, "https");
    // The .invalid top-level domain is reserved and does not resolve.
    EXPECT_TRUE(address->host.ends_with(".invalid"));
    EXPECT_TRUE(std::string_view(FeedbackLinks::tipURL).ends_with("/tip"));
}

TEST(WebAddress, SchemeAndHostOfAbsoluteURLsOnly) {
    // The scheme keeps its case, while user info and port are dropped from the host and IPv6
    // brackets are kept. An absolute URL without a host gives an empty string; nullopt is reserved
    // for text that isn't one, including a truncated percent escape or raw non-ASCII bytes.
    const struct { const char* text; std::optional<WebAddress> expected; } cases[] = {
        {"https://issues.example/r/1?x=%20#f", WebAddress{"https", "issues.example"}},
        {"HTTP://user:pw@host.example:8080/p", WebAddress{"HTTP", "host.example"}},
        {"https://[::1]:9/x", WebAddress{"https", "[::1]"}},
        {"https:///no-host", WebAddress{"https", ""}},
        {"mailto:ann@example.com", WebAddress{"mailto", ""}},
        {"not a url", std::nullopt},
        {"relative/path", std::nullopt},
        {"://x", std::nullopt},
        {"1http://x", std::nullopt},
        {"https://bad%2", std::nullopt},
        {"https://caf\xC3\xA9.example", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseWebAddress(c.text), c.expected) << c.text;
}

} // namespace
} // namespace qvn
