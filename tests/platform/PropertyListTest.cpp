/*
 * Checks that property lists in XML, binary and OpenStep form parse to the expected value trees,
 * and that malformed input gives nullopt. Text formats are tested from literals, while binary
 * files are assembled by small helpers that lay out objects, offset table and trailer, so a single
 * byte can be changed to break one rule. Each format is also tested with deep nesting, both at a
 * depth that must be read and at one that must be refused. The last test sends the three formats
 * through the file reader and compares the results with direct parsing.
 */
#include "platform/PropertyList.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qvn::platform {
namespace {

using Dictionary = PropertyList::Dictionary;
using Array = PropertyList::Array;

PropertyList value(PropertyList::Value v) { return PropertyList{std::move(v)}; }
PropertyList text(const char* v) { return PropertyList{std::string(v)}; }
PropertyList integer(std::int64_t v) { return PropertyList{v}; }

// Builds the string byte by byte, so zero bytes are kept and values above 127 keep their bit
// pattern.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Most significant byte first: bigEndian(258, 2) shifts by 8 and then by 0, giving 01 02.
std::string bigEndian(std::uint64_t v, int size) {
    std::string out;
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    return out;
}

// A binary property list with one-byte object references: the header, the
// objects in the order given, a table of their offsets and the trailer.
std::string bplist(const std::vector<std::string>& objects, std::uint64_t top = 0) {
    std::string file = "bplist00";
    std::vector<std::size_t> offsets;
    for (const auto& object : objects) {
        // Noted before the object is appended, so it is the position of the object's marker byte;
        // the first is 8, just after the header.
        offsets.push_back(file.size());
        file += object;
    }
    const std::size_t table = file.size();
    // The objects lie before the table, so a table position that fits in one byte means that the
    // offsets do too. From 256 on, two bytes are used.
    const int offsetSize = table < 256 ? 1 : 2;
    for (const std::size_t offset : offsets) file += bigEndian(offset, offsetSize);
    // The trailer is 32 bytes: six zeros, the offset size, the reference size of 1, then object
    // count, top object and table position in eight bytes each.
    file += std::string(6, '\0') + static_cast<char>(offsetSize) + '\x01';
    file += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
    return file;
}

// The low four bits of the marker hold the length, so this works for at most 14 characters; 15
// would mean that a separate count follows. ascii("ok") gives 52 6F 6B.
std::string ascii(const std::string& v) { return static_cast<char>(0x50 | v.size()) + v; }

// Sets the trailer byte `fromEnd` bytes before the end of the file.
std::string patched(std::string file, std::size_t fromEnd, int byte) {
    // Counts from 1, the last byte of the file; 0 would index past the last byte.
    file[file.size() - fromEnd] = static_cast<char>(byte);
    return file;
}

// Gathers the forms the XML reader has to handle in one document: a comment, entities and a
// numeric character reference, CDATA, self-closing elements, a hexadecimal integer, base64 split
// over lines and a key outside ASCII.
constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- an app bundle's description -->
<dict>
	<key>CFBundleIdentifier</key>
	<string>com.example.editor</string>
	<key>CFBundleExecutable</key>
	<string>Editor &amp; Co &#x2014; &lt;beta&gt;</string>
	<key>Empty</key>
	<string/>
	<key>Script</key>
	<string><![CDATA[a < b && c]]></string>
	<key>Counts</key>
	<array>
		<integer>-42</integer>
		<integer>0x1F</integer>
		<integer>9223372036854775807</integer>
		<real>2.5</real>
		<real>-1e3</real>
		<true/>
		<false/>
		<array/>
		<dict/>
	</array>
	<key>Built</key>
	<date>2001-01-02T00:00:01Z</date>
	<key>Icon</key>
	<data>
	AAEC
	/w==
	</data>
	<key>Grüße</key>
	<string>ÄÖÜ</string>
</dict>
</plist>
)";

TEST(PropertyList, ReadsAnXmlDocument) {
    const auto plist = parsePropertyList(kInfoPlist);
    ASSERT_TRUE(plist.has_value());
    // Worked values: 0x1F is 31, the date is one day and one second after 2001-01-01 and so 86401,
    // and the base64 text AAEC/w== decodes to 00 01 02 FF once its line break is skipped.
    const PropertyList expected = value(Dictionary{
        {"CFBundleIdentifier", text("com.example.editor")},
        {"CFBundleExecutable", text("Editor & Co \xE2\x80\x94 <beta>")},
        {"Empty", text("")},
        {"Script", text("a < b && c")},
        {"Counts", value(Array{integer(-42), integer(31), integer(INT64_MAX), value(2.5), value(-1000.0),
                               value(true), value(false), value(Array{}), value(Dictionary{})})},
        {"Built", value(PropertyList::Date{86401})},
        {"Icon", value(PropertyList::Data{0, 1, 2, 255})},
        {"Grüße", text("ÄÖÜ")},
    });
    EXPECT_EQ(*plist, expected);
    ASSERT_NE(plist->find("CFBundleIdentifier"), nullptr);
    EXPECT_EQ(*plist->find("CFBundleIdentifier")->as<std::string>(), "com.example.editor");
    EXPECT_EQ(plist->find("Missing"), nullptr);
}

TEST(PropertyList, RefusesMalformedXml) {
    // Deep enough that a parser recursing once per element without a limit could run out of stack
    // before it returned nullopt.
    const std::string deep = std::string("<plist>") + [] {
        std::string nested;
        for (int i = 0; i < 100000; ++i) nested += "<array>";
        return nested;
    }();
    // Several cases sit right beside input that is accepted: 9223372036854775808 is one more than
    // the INT64_MAX read above, and 2024-02-30 has the right shape but names no real day. In the
    // UTF-8 case, C3 announces a continuation byte that 28 is not.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"only a prolog", "<?xml version=\"1.0\"?>"},
        {"empty plist", "<plist/>"},
        {"unclosed dict", "<plist><dict><key>a</key><string>b</string></plist>"},
        {"mismatched close", "<plist><string>a</integer></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><string>a</string></dict></plist>"},
        {"unknown element", "<plist><thing>1</thing></plist>"},
        {"element inside text", "<plist><string>a<b/></string></plist>"},
        {"integer with letters", "<plist><integer>12a</integer></plist>"},
        {"integer too large", "<plist><integer>9223372036854775808</integer></plist>"},
        {"empty integer", "<plist><integer/></plist>"},
        {"real that is text", "<plist><real>fast</real></plist>"},
        {"date without zone", "<plist><date>2024-01-02T03:04:05</date></plist>"},
        {"impossible date", "<plist><date>2024-02-30T03:04:05Z</date></plist>"},
        {"base64 with a stray character", "<plist><data>AA*B</data></plist>"},
        {"unknown entity", "<plist><string>&nbsp;</string></plist>"},
        {"unterminated entity", "<plist><string>&amp</string></plist>"},
        {"unterminated comment", "<plist><!-- <string>a</string></plist>"},
        {"invalid UTF-8", "<plist><string>\xC3\x28</string></plist>"},
        {"two top values", "<plist><true/><false/></plist>"},
        {"text after the document", "<plist><true/></plist>trailing"},
        {"deep nesting", deep},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePropertyList(c.text), std::nullopt) << c.name;
}

TEST(PropertyList, NestingUpToTheLimitIsRead) {
    std::string nested;
    for (int i = 0; i < 200; ++i) nested += "<array>";
    nested += "<true/>";
    for (int i = 0; i < 200; ++i) nested += "</array>";
    EXPECT_NE(parsePropertyList("<plist>" + nested + "</plist>"), std::nullopt);
    // The same value is also read without the enclosing plist element.
    EXPECT_NE(parsePropertyList(nested), std::nullopt);
}

// {"a": 1, "b": [true, "x"]}: dict d2 with key refs 1 2 and value refs 3 4;
// "a" 51 61; "b" 51 62; 1 as 10 01; array a2 of refs 5 6; true 09; "x" 51 78.
TEST(PropertyList, ReadsAHandWrittenBinaryFile) {
    // The header takes 8 bytes, so the dictionary starts at 0x08; its 5 bytes put "a" at 0x0D, and
    // so on until "x" ends at 0x19, where the table begins. The top object is number 0.
    const std::string file = "bplist00" +
                             bytes({0xD2, 1, 2, 3, 4, 0x51, 'a', 0x51, 'b', 0x10, 0x01, 0xA2, 5, 6, 0x09, 0x51, 'x'}) +
                             bytes({0x08, 0x0D, 0x0F, 0x11, 0x13, 0x16, 0x17}) + // offsets of the 7 objects
                             bytes({0, 0, 0, 0, 0, 0, 1, 1}) + bigEndian(7, 8) + bigEndian(0, 8) + bigEndian(0x19, 8);
    const PropertyList expected = value(Dictionary{{"a", integer(1)}, {"b", value(Array{value(true), text("x")})}});
    EXPECT_EQ(parsePropertyList(file), expected);
}

TEST(PropertyList, ReadsEveryBinaryScalar) {
    const std::string longText(20, 'q');
    // An integer marker 0x1n is followed by 2^n bytes. Sizes of 1, 2 and 4 bytes are unsigned, so
    // four FF bytes give 4294967295, while eight FF bytes give -1. The UTF-16 marker 0x64 counts
    // four code units, not characters: the last two form one surrogate pair. A surrogate without
    // its partner becomes U+FFFD, and 0x5F takes its length, here 20, from the integer object that
    // follows.
    const struct {
        const char* name;
        std::string object;
        PropertyList expected;
    } cases[] = {
        {"false", bytes({0x08}), value(false)},
        {"one-byte integer is unsigned", bytes({0x10, 0xFF}), integer(255)},
        {"two-byte integer", bytes({0x11, 0x01, 0x00}), integer(256)},
        {"four-byte integer is unsigned", bytes({0x12, 0xFF, 0xFF, 0xFF, 0xFF}), integer(4294967295)},
        {"eight-byte integer is signed", bytes({0x13}) + bigEndian(~std::uint64_t{0}, 8), integer(-1)},
        {"sixteen-byte integer that fits", bytes({0x14}) + bigEndian(0, 8) + bigEndian(7, 8), integer(7)},
        {"negative sixteen-byte integer", bytes({0x14}) + bigEndian(~std::uint64_t{0}, 8) + bigEndian(~std::uint64_t{1}, 8),
         integer(-2)},
        {"float", bytes({0x22, 0x3F, 0xC0, 0x00, 0x00}), value(1.5)},
        {"double", bytes({0x23, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}), value(3.141592653589793)},
        {"date", bytes({0x33, 0x40, 0x59, 0, 0, 0, 0, 0, 0}), value(PropertyList::Date{100})},
        {"data", bytes({0x43, 0x00, 0x7F, 0xFF}), value(PropertyList::Data{0x00, 0x7F, 0xFF})},
        {"empty ascii string", bytes({0x50}), text("")},
        {"ascii string with a long count", bytes({0x5F, 0x10, 20}) + longText, text(longText.c_str())},
        {"utf-16 string with a surrogate pair",
         bytes({0x64, 0x00, 0xFC, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}), text("ü€😀")},
        {"lone surrogate", bytes({0x62, 0xD8, 0x00, 0x00, 0x41}), text("\xEF\xBF\xBD" "A")},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePropertyList(bplist({c.object})), c.expected) << c.name;
}

TEST(PropertyList, SharedObjectsAndNestedContainersInBinary) {
    // The string "k" serves as a key twice and as a value once.
    const std::string file = bplist({bytes({0xA2, 1, 2}), bytes({0xD1, 3, 4}), bytes({0xD1, 3, 3}), ascii("k"),
                                     bytes({0x09})});
    // Object 1 maps object 3 to object 4, and object 2 maps object 3 to itself. Repeated
    // references like these are legal; only an object that contains itself is refused.
    const PropertyList expected = value(Array{value(Dictionary{{"k", value(true)}}), value(Dictionary{{"k", text("k")}})});
    EXPECT_EQ(parsePropertyList(file), expected);
}

TEST(PropertyList, RefusesMalformedBinary) {
    // Layout of these 47 bytes: header at 0, array at 8, "ok" at 10, two one-byte offsets at 13
    // and 14, trailer from 15. The patched cases below count back from the end of this layout.
    const std::string good = bplist({bytes({0xA1, 1}), ascii("ok")});
    ASSERT_NE(parsePropertyList(good), std::nullopt);
    // Two levels of an array holding its child twice, 40 levels deep:
    // a tiny file that stands for 2^40 values.
    std::vector<std::string> doubling;
    // No array contains itself and the nesting is shallower than the chain accepted below, so
    // neither a cycle check nor a depth limit refuses this file. It takes a bound on how many
    // values are expanded.
    for (int level = 0; level < 40; ++level) doubling.push_back(bytes({0xA2, level + 1, level + 1}));
    doubling.push_back(bytes({0x09}));
    std::vector<std::string> chain;
    // Each array holds just the next object. The highest reference is 250, which still fits the
    // single byte that bplist writes.
    for (int level = 0; level < 250; ++level) chain.push_back(bytes({0xA1, level + 1}));
    chain.push_back(bytes({0x09}));
    const std::string deepButAllowed = bplist(chain);

    // Counted from the end, byte 26 is the offset size, 25 the reference size, 17 the lowest byte
    // of the object count, 9 that of the top object and 1 that of the table position. Byte 34 is
    // the first table entry, the array's offset. The cases after those build a small file around
    // one bad object or reference.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"header only", "bplist00"},
        {"cut short", good.substr(0, good.size() - 1)},
        {"offset size 0", patched(good, 26, 0)},
        {"reference size 9", patched(good, 25, 9)},
        {"no objects", patched(good, 17, 0)},
        {"more objects than the table holds", patched(good, 17, 200)},
        {"top object out of range", patched(good, 9, 2)},
        {"table offset inside the header", patched(good, 1, 4)},
        {"table offset in the trailer", patched(good, 1, static_cast<int>(good.size() - 10))},
        {"object offset in the table", patched(good, 34, static_cast<int>(good.size() - 33))},
        {"object offset in the header", patched(good, 34, 2)},
        {"reference out of range", bplist({bytes({0xA1, 5}), ascii("ok")})},
        {"references cut off by the table", bplist({bytes({0xA3, 1})})},
        {"string longer than the file", bplist({bytes({0x5F, 0x11, 0xFF, 0xFF}) + "ab"})},
        {"count marker that is not an integer", bplist({bytes({0x5F, 0x22, 0, 0, 0, 0})})},
        {"utf-16 string cut in half", bplist({bytes({0x62, 0x00, 0x41, 0x00})})},
        {"non-ASCII byte in an ASCII string", bplist({bytes({0x51, 0xE9})})},
        {"sixteen-byte integer too large", bplist({bytes({0x14}) + bigEndian(1, 8) + bigEndian(0, 8)})},
        {"integer of 32 bytes", bplist({bytes({0x15}) + std::string(32, '\0')})},
        {"null", bplist({bytes({0x00})})},
        {"unknown marker", bplist({bytes({0x80, 0x01})})},
        {"date as float", bplist({bytes({0x32, 0, 0, 0, 0})})},
        {"array holding itself", bplist({bytes({0xA1, 0})})},
        {"two arrays holding each other", bplist({bytes({0xA1, 1}), bytes({0xA1, 0})})},
        {"dictionary holding itself", bplist({bytes({0xD1, 1, 0}), ascii("k")})},
        {"key that is not text", bplist({bytes({0xD1, 1, 1}), bytes({0x10, 0x01})})},
        {"exponential sharing", bplist(doubling)},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePropertyList(c.file), std::nullopt) << c.name;
    // Keeps the limits from being tightened so far that a long but harmless chain is refused.
    EXPECT_NE(parsePropertyList(deepButAllowed), std::nullopt);
}

TEST(PropertyList, DeepBinaryChainIsRefused) {
    // One-byte references reach only 255 objects; the file is built with
    // two-byte references by hand.
    std::string file = "bplist00";
    std::vector<std::size_t> offsets;
    // The bound is inclusive: 2000 arrays, each holding the next object, and a final true that
    // ends the chain.
    for (int level = 0; level <= 2000; ++level) {
        offsets.push_back(file.size());
        file += level < 2000 ? bytes({0xA1}) + bigEndian(static_cast<std::uint64_t>(level + 1), 2) : bytes({0x09});
    }
    const std::size_t table = file.size();
    for (const std::size_t offset : offsets) file += bigEndian(offset, 4);
    // The 4 and the 2 have to match the widths written above, four bytes for an offset and two for
    // a reference. Otherwise the file would be refused for its layout and not for its depth.
    file += std::string(6, '\0') + '\x04' + '\x02' + bigEndian(offsets.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    EXPECT_EQ(parsePropertyList(file), std::nullopt);
}

// A raw literal, so the backslashes reach the parser unchanged. The text covers both comment
// styles, both quote styles, octal and \U escapes, a comma before a closing parenthesis, hex data
// with a space in it and a key given twice.
constexpr const char* kOpenStepInfoPlist = R"(// an app bundle's description, old style
{
    CFBundleIdentifier = com.example.editor;
    CFBundleExecutable = "Editor \"Pro\"\tA\101\U00fc\Ud83d\Ude00";
    /* every value is text, data or a container */
    Single = 'say "hi" it\'s';
    Empty = "";
    Counts = (1, "2.5", YES, (), {}, );
    Icon = <0001 02ff>;
    "Grüße" = "ÄÖÜ";
    CFBundleIdentifier = com.example.editor2;
}
)";

TEST(PropertyList, ReadsAnOpenStepDocument) {
    // The later of two equal keys wins, so the identifier ends in editor2. \101 is octal for A,
    // \U00fc is ü, and \Ud83d\Ude00 combine into one character of four UTF-8 bytes. Numbers and
    // YES stay text, since this format has no types for them.
    const PropertyList expected = value(Dictionary{
        {"CFBundleIdentifier", text("com.example.editor2")},
        {"CFBundleExecutable", text("Editor \"Pro\"\tAA\xC3\xBC\xF0\x9F\x98\x80")},
        {"Single", text("say \"hi\" it's")},
        {"Empty", text("")},
        {"Counts", value(Array{text("1"), text("2.5"), text("YES"), value(Array{}), value(Dictionary{})})},
        {"Icon", value(PropertyList::Data{0, 1, 2, 255})},
        {"Grüße", text("ÄÖÜ")},
    });
    EXPECT_EQ(parsePropertyList(kOpenStepInfoPlist), expected);
}

TEST(PropertyList, ReadsOpenStepTopLevelsOfEveryKind) {
    // A file may hold a bare string, or key and value pairs without the outer braces, which are
    // read as a dictionary. Blanks around an unquoted string are not part of it.
    const struct {
        const char* name;
        std::string text;
        PropertyList expected;
    } cases[] = {
        {"unquoted string", "  com.example-app/v1:2_$ ", text("com.example-app/v1:2_$")},
        {"quoted string", "\"a b\"", text("a b")},
        {"array", "(a, b)", value(Array{text("a"), text("b")})},
        {"data", "<0A0b>", value(PropertyList::Data{10, 11})},
        {"pairs without braces", "a = 1; b = (x);", value(Dictionary{{"a", text("1")}, {"b", value(Array{text("x")})}})},
        {"lone surrogate", "\"\\Ud800x\"", text("\xEF\xBF\xBDx")},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePropertyList(c.text), c.expected) << c.name;
}

TEST(PropertyList, RefusesMalformedOpenStep) {
    // The parentheses balance, so the depth alone is the reason to refuse this text.
    const std::string deep = std::string(100000, '(') + std::string(100000, ')');
    // Some cases turn on a single character: <0a1> leaves half a byte over, \351 is 233 and so
    // above the ASCII limit of 127, and the + in b+c may appear only inside quotes. A comma may
    // end an array, but two in a row are refused.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"only a comment", "// nothing\n"},
        {"missing semicolon", "{ a = b }"},
        {"missing equals sign", "{ a b; }"},
        {"unclosed dictionary", "{ a = b;"},
        {"unclosed array", "(a, b"},
        {"missing comma", "(a b)"},
        {"two commas", "(a,, b)"},
        {"key that is a container", "{ (a) = b; }"},
        {"unclosed string", "{ a = \"b; }"},
        {"odd hex digits", "<0a1>"},
        {"data with a letter", "(<0g>)"},
        {"unclosed data", "(<0a"},
        {"unclosed comment", "{ a = b; /* }"},
        {"octal beyond ASCII", "\"\\351\""},
        {"unicode escape without digits", "\"\\Ux\""},
        {"text after the value", "(a) b"},
        {"character outside unquoted strings", "{ a = b+c; }"},
        {"invalid UTF-8", "(\"\xC3\x28\")"},
        {"deep nesting", deep},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePropertyList(c.text), std::nullopt) << c.name;

    // The counterpart of the deep case: 200 nested arrays, the innermost empty, must still be
    // read.
    std::string nested(200, '(');
    nested += std::string(200, ')');
    EXPECT_NE(parsePropertyList(nested), std::nullopt);
}

TEST(PropertyList, ReadsFilesOfEveryFormat) {
    testing::TempDir folder;
    const auto write = [&](const char* name, const std::string& contents) {
        // The stream is a temporary that is closed at the end of this statement, so the contents
        // are on file before the path is handed to the reader. Binary mode keeps the bytes of the
        // binary list unchanged.
        std::ofstream(folder / name, std::ios::binary) << contents;
        return folder / name;
    };
    EXPECT_EQ(readPropertyList(write("Info.plist", kInfoPlist)), parsePropertyList(kInfoPlist));
    EXPECT_EQ(readPropertyList(write("binary.plist", bplist({ascii("ok")}))), text("ok"));
    EXPECT_EQ(readPropertyList(write("old.plist", kOpenStepInfoPlist)), parsePropertyList(kOpenStepInfoPlist));
    // Broken contents, a missing file and a folder in place of a file all give nullopt, so a
    // caller has one result to test for.
    EXPECT_EQ(readPropertyList(write("broken.plist", "<plist><dict>")), std::nullopt);
    EXPECT_EQ(readPropertyList(folder / "missing.plist"), std::nullopt);
    EXPECT_EQ(readPropertyList(folder.path()), std::nullopt);
}

} // namespace
} // namespace qvn::platform
