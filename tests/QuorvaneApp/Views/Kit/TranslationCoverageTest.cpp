// The compiled Chinese table against every key of the app: the literals in
// uiKey and in the shell's translate("Quorvane", …) calls anywhere under
// QuorvaneApp/, and the titles and details of the enumerations shown as
// keys. What is missing is listed ready to paste into the .ts file. The
// symbol names are checked against the registry the same way.

#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QVNCore/Support/FileReading.hpp"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <regex>
#include <set>
#include <string>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// The literal's text: only \" and \\ occur in our keys.
std::string unescaped(const std::string& literal) {
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 1 < literal.size()) ++i;
        text += literal[i];
    }
    return text;
}

bool isWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The string literal after each call of `call` (a name and its opening
// parenthesis, plus `between` ahead of the literal) in the app's sources.
// The regular expression runs only right after the name, which keeps the
// scan quick in a sanitizer build.
std::set<std::string> scanSources(const std::string& call, const std::string& between = {}) {
    const std::regex pattern(R"(\s*)" + between + R"re("((?:[^"\\]|\\.)*)")re");
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(QVN_SOURCE_DIR "/QuorvaneApp")) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".hpp") continue;
        const std::string source = readWholeFile(entry.path());
        for (auto at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) {
            if (at > 0 && isWordCharacter(source[at - 1])) continue;
            std::smatch match;
            const auto begin = source.begin() + static_cast<std::ptrdiff_t>(at + call.size());
            if (std::regex_search(begin, source.end(), match, pattern, std::regex_constants::match_continuous)) {
                found.insert(unescaped(match[1].str()));
            }
        }
    }
    return found;
}

std::set<std::string> appKeys() {
    std::set<std::string> keys = scanSources("uiKey(");
    keys.merge(scanSources("QCoreApplication::translate(", R"("Quorvane",\s*)"));
    for (std::string& text : keyedEnumTexts()) keys.insert(std::move(text));
    return keys;
}

std::string escapedForTs(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

TEST(TranslationCoverage, EveryKeyHasAChineseEntryWithTheSameMarkers) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    const std::set<std::string> keys = appKeys();
    ASSERT_TRUE(keys.contains("Quit Quorvane")) << "the scan found none of the known keys";
    ASSERT_TRUE(keys.contains("Sleep blockers"));

    std::string missing;
    std::string mismatched;
    for (const std::string& key : keys) {
        const QString translation = chinese.translate("Quorvane", key.c_str());
        if (translation.isEmpty()) {
            missing += "    <message>\n        <source>" + escapedForTs(key) +
                       "</source>\n        <translation></translation>\n    </message>\n";
        } else if (argumentMarkers(translation.toStdString()) != argumentMarkers(key)) {
            mismatched += "  \"" + key + "\" -> \"" + translation.toStdString() + "\"\n";
        }
    }
    EXPECT_EQ(missing, "") << "Keys without a Chinese entry; add to resources/translations/quorvane_zh_Hans.ts:\n"
                           << missing;
    EXPECT_EQ(mismatched, "") << "Entries whose %n markers differ from their key:\n" << mismatched;
}

TEST(TranslationCoverage, EveryNamedSymbolIsRegistered) {
    const std::set<std::string> names = scanSources("symbolName(");
    ASSERT_TRUE(names.contains("gearshape")) << "the scan found none of the known symbols";
    std::string missing;
    for (const std::string& name : names) {
        if (!isRegisteredSymbol(name)) missing += "  resources/Icons/Symbols/" + name + ".svg\n";
    }
    EXPECT_EQ(missing, "") << "Symbols without a picture:\n" << missing;
}

TEST(TranslationCoverage, KeysAreLookedUpAndFilledVerbatimTextIsNot) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    QCoreApplication::installTranslator(&chinese);
    EXPECT_EQ(uiString(uiKey("Sleep blockers")), QString("睡眠阻止项"));
    EXPECT_EQ(uiString(verbatim("Sleep blockers")), QString("Sleep blockers"));
    EXPECT_EQ(uiString(uiKey("No such key %1", {"50%1"})), QString("No such key 50%1"));
    QCoreApplication::removeTranslator(&chinese);
    EXPECT_EQ(uiString(uiKey("Sleep blockers")), QString("Sleep blockers"));

    QTranslator english;
    EXPECT_FALSE(loadTranslation(english, AppLanguage::english));
}

} // namespace
} // namespace qvn
