/*
 * Checks how UI texts take their arguments and how their numbered markers are read. uiKey stores a
 * pattern with its arguments and notes which of those are keys themselves, fillArguments puts
 * strings in place of the markers, and argumentMarkers lists the marker numbers so that two
 * patterns can be compared.
 */
#include "QuorvaneApp/State/UIText.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qvn {
namespace {

TEST(UIText, ArgumentsAreFilledInOnePass) {
    struct Case {
        std::string pattern;
        std::vector<std::string> arguments;
        std::string filled;
    };
    // Inserted text is not scanned again, so an argument "%2" comes out as "%2". Digits are read
    // as one number: "%10" takes the tenth argument, not the first followed by a zero.
    const std::vector<Case> cases{
        // A name that carries a marker keeps it.
        {"Quit %1?", {"50%1 off"}, "Quit 50%1 off?"},
        {"Quit %1?", {"%2"}, "Quit %2?"},
        // A translation may put the markers in another order.
        {"%2 上的 %1", {"Mail", "MacBook"}, "MacBook 上的 Mail"},
        {"%1 of %1", {"x"}, "x of x"},
        // Markers without an argument, and what is no marker, stay.
        {"%1 and %2", {"a"}, "a and %2"},
        {"100% sure, %0", {"a"}, "100% sure, %0"},
        {"%10 then %1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten then 1"},
        {"ends with %", {"a"}, "ends with %"},
    };
    for (const Case& c : cases) EXPECT_EQ(fillArguments(c.pattern, c.arguments), c.filled) << c.pattern;
}

TEST(UIText, KeysGivenAsArgumentsAreMarkedForLookUp) {
    const UIText text = uiKey("%1 it by passing a %2 challenge.", {verbatim("Mail"), uiKey("math")});
    EXPECT_EQ(text.arguments, (std::vector<std::string>{"Mail", "math"}));
    // Holds positions counted from 0, so 1 points at "math". The verbatim name and a plain string
    // are not listed.
    EXPECT_EQ(text.keyArguments, (std::vector<std::size_t>{1}));
    EXPECT_TRUE(uiKey("%1", {std::string("math")}).keyArguments.empty());
}

TEST(UIText, MarkersAreComparedAsSortedNumbers) {
    EXPECT_EQ(argumentMarkers("%2 上的 %1"), argumentMarkers("%1 on %2"));
    // Repeats count: the first pattern has marker 1 twice, the second has 1 and 2, so they differ
    // although both hold two markers.
    EXPECT_NE(argumentMarkers("%1 on %1"), argumentMarkers("%1 on %2"));
    EXPECT_EQ(argumentMarkers("50% of %12"), (std::vector<int>{12}));
    EXPECT_TRUE(argumentMarkers("no markers, 100%").empty());
}

} // namespace
} // namespace qvn
