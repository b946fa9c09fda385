// The type designs over the fonts the project installs: the Chinese table's
// characters have glyphs, and the countdown's digits share one advance.

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QVNCore/Support/FileReading.hpp"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <set>

namespace qvn {
namespace {

// Every character of the translations in the Chinese table.
std::set<char32_t> translatedCharacters() {
    // Walks the translation file as XML and gathers the code points of each translation element's
    // text. The set drops repeats, so each character is later looked up once per design.
    const std::string ts = readWholeFile(QVN_SOURCE_DIR "/resources/translations/quorvane_zh_Hans.ts");
    QXmlStreamReader reader(QByteArray::fromStdString(ts));
    std::set<char32_t> characters;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("translation")) {
            // readElementText consumes up to the closing tag and raises an error on a nested
            // element, which the hasError check after the loop reports.
            for (const char32_t c : reader.readElementText().toUcs4()) {
                if (c != U' ') characters.insert(c);
            }
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return characters;
}

// Tries the families in order and accepts the first that has the character.
bool chainHasGlyph(const QStringList& families, char32_t character) {
    for (const QString& family : families) {
        QFont font(family);
        font.setPixelSize(13);
        // Qt silently substitutes another font for a family that is not installed. Comparing the
        // matched name keeps a substitute's glyphs from counting for the chain.
        if (QFontInfo(font).family() == family && QRawFont::fromFont(font).supportsCharacter(character)) return true;
    }
    return false;
}

TEST(Fonts, EachDesignStartsWithItsInstalledFamily) {
    // The matched family is checked, not the requested one, so a font missing from the system
    // fails here.
    EXPECT_EQ(QFontInfo(uiFont(FontDesign::rounded, 12)).family(), "Quicksand");
    EXPECT_EQ(QFontInfo(uiFont(FontDesign::rounded, 12, 500)).family(), "Quicksand Medium");
    EXPECT_TRUE(QFontInfo(uiFont(FontDesign::rounded, 13, 600)).bold());
    EXPECT_EQ(QFontInfo(uiFont(FontDesign::standard, 12)).family(), "DejaVu Sans");
    // A fractional size comes out as whole pixels, 12.4 as 12.
    EXPECT_EQ(uiFont(FontDesign::rounded, 12.4).pixelSize(), 12);
}

TEST(Fonts, EveryTranslatedCharacterHasAGlyphInEachChain) {
    const std::set<char32_t> characters = translatedCharacters();
    // A character known to be in the table shows that the file was read; with an empty set the
    // loops below would pass without checking anything.
    ASSERT_TRUE(characters.contains(U'设'));
    for (const FontDesign design : {FontDesign::rounded, FontDesign::standard}) {
        for (const char32_t character : characters) {
            EXPECT_TRUE(chainHasGlyph(fontFamilies(design), character))
                << "U+" << std::hex << static_cast<unsigned>(character) << " in design " << static_cast<int>(design);
        }
    }
}

TEST(Fonts, TheDigitsShareOneAdvance) {
    for (const int weight : {400, 500, 700}) {
        const QFontMetricsF metrics(uiFont(FontDesign::monospacedDigits, 11, weight));
        // Zero is the yardstick for the other nine digits, with no tolerance. Each weight is
        // measured by itself because a font's weights can have different widths.
        const qreal zero = metrics.horizontalAdvance(QChar('0'));
        for (char digit = '1'; digit <= '9'; ++digit) {
            EXPECT_EQ(metrics.horizontalAdvance(QChar(digit)), zero) << digit << " at weight " << weight;
        }
    }
}

} // namespace
} // namespace qvn
