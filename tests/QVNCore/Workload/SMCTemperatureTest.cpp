/*
 * Tests SMCTemperature from its byte decoding up to the choice of a sensor. The first two tests
 * call the static code and value functions directly. The others use a fixture that puts a
 * simulated controller, described in JSON, and a temporary /sys folder in place of the machine's
 * own, then call make() and read from the result. A null reader means that no usable sensor was
 * found. After each fixture test, the count of controller objects in use must be back at zero.
 */
#include "QVNCore/Workload/SMCTemperature.hpp"

#include "platform/AppleSMC.hpp"
#include "support/PlatformFixture.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

TEST(SMCTemperatureCodes, FourCharacterCodes) {
    // The first character lands in the highest byte: T is 0x54, C is 0x43, 0 is 0x30 and P is
    // 0x50.
    EXPECT_EQ(SMCTemperature::fourCharCode("TC0P"), 0x54433050u);
    EXPECT_EQ(SMCTemperature::fourCharCode("flt "), 0x666C7420u);
    // A code has exactly four characters; any of these other lengths gives 0.
    for (const char* wrongLength : {"", "TC0", "TC0PX"}) {
        EXPECT_EQ(SMCTemperature::fourCharCode(wrongLength), 0u) << wrongLength;
    }
    EXPECT_EQ(SMCTemperature::fourCharText(0x54433050u), "TC0P");
    EXPECT_EQ(SMCTemperature::fourCharText(0x73703738u), "sp78");
    // The second byte, 0xC3, is outside ASCII, so the whole code gives an empty text.
    EXPECT_EQ(SMCTemperature::fourCharText(0x54C33050u), "");
}

TEST(SMCTemperatureCodes, DecodesTheTwoTemperatureTypes) {
    // "flt " is a little-endian float: 00 00 3C 42 is 0x423C0000, which is 47.0. "sp78" is a
    // signed big-endian number in 256ths: 0x2F80 is 12160, and 12160 / 256 is 47.5. Too few bytes
    // give no value, a spare byte after a float is ignored, and the type must match with its
    // trailing space.
    const struct {
        const char* type;
        Bytes bytes;
        std::optional<double> expected;
    } cases[] = {
        {"flt ", {0x00, 0x00, 0x3C, 0x42}, 47.0},
        {"flt ", {0x00, 0x00, 0x3C, 0x42, 0xFF}, 47.0},
        {"flt ", {0x00, 0x00, 0x3C}, std::nullopt},
        {"flt", {0x00, 0x00, 0x3C, 0x42}, std::nullopt},
        {"sp78", {0x2F, 0x80}, 47.5},
        {"sp78", {0xFF, 0x00}, -1.0},
        {"sp78", {0x80, 0x00}, -128.0},
        {"sp78", {0x2D}, std::nullopt},
        {"ui8 ", {0x2D, 0x00, 0x00, 0x00}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SMCTemperature::decodeValue(c.type, c.bytes), c.expected) << '"' << c.type << '"';
    }
    // NaN is unequal to itself, so it cannot be a row of the table above. Decoding passes it
    // through; make() is what turns such a key down.
    EXPECT_TRUE(std::isnan(*SMCTemperature::decodeValue("flt ", Bytes{0x00, 0x00, 0xC0, 0x7F})));
}

// A temporary platform root for the simulated controller and an empty /sys,
// so that this machine's own sensors stay out of the tests.
class SMCTemperatureTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        ::setenv(platform::kSysFolderVariable, sys_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv(platform::kSysFolderVariable);
        PlatformFixture::TearDown();
        // Readers are locals of the test bodies and are gone by now, so a count above zero means
        // that a connection or service was not given back.
        EXPECT_EQ(platform::smcObjectsInUse(), 0u);
    }

    // Tests call this again while a reader is open, and its next reading must come from the new
    // state.
    void simulate(const std::string& json) const { writeRootFile("var/smc.json", json); }

    void writeSys(const fs::path& relativePath, const std::string& line) const {
        fs::create_directories((sys_ / relativePath).parent_path());
        std::ofstream(sys_ / relativePath) << line << '\n';
    }

    testing::TempDir sysDir_;
    // This refers to what sysDir_.path() returns, so sysDir_ must stay declared before it: members
    // are initialised in the order of their declaration.
    const fs::path& sys_ = sysDir_.path();
};

TEST_F(SMCTemperatureTest, ChoosesTheFirstPlausibleCandidate) {
    // A case without a key expects make() to return null. Values count strictly between 0 and 130:
    // 0.5 and 129.5 are taken, 0 and 130 are not. In the sp78 case, 45 + 64 / 256 is 45.25.
    const struct {
        const char* name;
        const char* state;
        std::optional<std::string> key;
        std::optional<double> celsius;
    } cases[] = {
        {"only TC0P in sp78", R"({"keys": {"TC0P": {"type": "sp78", "bytes": [45, 64]}}})", "TC0P", 45.25},
        {"order of the list, not of the file", R"({"temperatures": {"TCPU": 60, "Tp01": 55.5, "Tp05": 54}})",
         "Tp05", 54.0},
        {"0 is excluded", R"({"temperatures": {"Tp09": 0.0, "Tp0D": 52.0}})", "Tp0D", 52.0},
        {"130 is excluded", R"({"temperatures": {"Tp09": 130.0, "Tp0E": 129.5}})", "Tp0E", 129.5},
        {"below 0 is excluded", R"({"temperatures": {"Tp09": -5, "Tp0E": 0.5}})", "Tp0E", 0.5},
        {"not a number and infinity are skipped",
         R"({"keys": {"Tp09": {"type": "flt ", "bytes": [0, 0, 192, 127]},
                      "Tp0D": {"type": "flt ", "bytes": [0, 0, 128, 127]}},
             "temperatures": {"TC0D": 40}})",
         "TC0D", 40.0},
        {"an 8-byte key is skipped",
         R"({"keys": {"Tp09": {"type": "flt ", "bytes": [0, 0, 60, 66, 0, 0, 0, 0]}}, "temperatures": {"Tp00": 41}})",
         "Tp00", 41.0},
        {"a type other than flt and sp78 is skipped",
         R"({"keys": {"Tp09": {"type": "ui16", "bytes": [0, 50]}, "Tp0D": {"type": "ui8 ", "bytes": [50]}},
             "temperatures": {"Tp04": 42}})",
         "Tp04", 42.0},
        {"keys outside the list are never read", R"({"temperatures": {"TA0P": 30, "Tp0X": 31}})", std::nullopt,
         std::nullopt},
        {"nothing plausible", R"({"temperatures": {"Tp09": 0, "TC0P": 200}})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        simulate(c.state);
        const auto reader = SMCTemperature::make();
        ASSERT_EQ(reader != nullptr, c.key.has_value()) << c.name;
        if (!reader) {
            // A search that finds nothing must also close the connection it opened.
            EXPECT_EQ(platform::smcObjectsInUse(), 0u) << c.name;
            continue;
        }
        EXPECT_EQ(reader->sensorKey(), c.key) << c.name;
        EXPECT_EQ(reader->celsius(), c.celsius) << c.name;
    }
}

TEST_F(SMCTemperatureTest, LaterReadingsAreReturnedAsDecoded) {
    simulate(R"({"temperatures": {"Tp09": 71.5}})");
    auto reader = SMCTemperature::make();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->celsius(), 71.5);
    EXPECT_EQ(platform::smcObjectsInUse(), 1u); // the connection; the service went back

    // The range is checked when the sensor is chosen, not on later readings: 140 would have been
    // refused by make(), yet it is returned here.
    simulate(R"({"temperatures": {"Tp09": 140.0}})");
    EXPECT_EQ(reader->celsius(), 140.0);

    // The reader stays with its key. When Tp09 disappears the reading is empty, although Tp0D has
    // a plausible value, and the reader works again once Tp09 is back.
    simulate(R"({"temperatures": {"Tp0D": 50}})");
    EXPECT_EQ(reader->celsius(), std::nullopt);
    EXPECT_EQ(reader->sensorKey(), "Tp09");

    simulate(R"({"temperatures": {"Tp09": 60.25}})");
    EXPECT_EQ(reader->celsius(), 60.25);

    reader.reset();
    EXPECT_EQ(platform::smcObjectsInUse(), 0u);
}

TEST_F(SMCTemperatureTest, NoControllerWithoutSensors) {
    // No state has been written yet; after that comes a state without keys. /sys is empty as well,
    // so neither source can supply a sensor.
    EXPECT_EQ(SMCTemperature::make(), nullptr);
    simulate("{}");
    EXPECT_EQ(SMCTemperature::make(), nullptr);
}

TEST_F(SMCTemperatureTest, ReadsTheCpuSensorOfLinux) {
    // The files hold thousandths of a degree: 61000 is 61.0. The sensor is picked by its name or
    // type and not by its number, so hwmon1 and thermal_zone1 win over entry 0 in the first and
    // third cases.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files;
        std::optional<double> celsius;
    } cases[] = {
        {"coretemp package",
         {{"class/hwmon/hwmon0/name", "nvme"}, {"class/hwmon/hwmon0/temp1_input", "35000"},
          {"class/hwmon/hwmon1/name", "coretemp"}, {"class/hwmon/hwmon1/temp1_input", "61000"}},
         61.0},
        {"AMD Tctl", {{"class/hwmon/hwmon0/name", "k10temp"}, {"class/hwmon/hwmon0/temp1_input", "48500"}}, 48.5},
        {"package thermal zone before the ACPI zone",
         {{"class/thermal/thermal_zone0/type", "acpitz"}, {"class/thermal/thermal_zone0/temp", "40000"},
          {"class/thermal/thermal_zone1/type", "x86_pkg_temp"}, {"class/thermal/thermal_zone1/temp", "57000"}},
         57.0},
        {"ACPI zone alone", {{"class/thermal/thermal_zone0/type", "acpitz"}, {"class/thermal/thermal_zone0/temp", "44000"}},
         44.0},
        {"other sensors are not the CPU",
         {{"class/thermal/thermal_zone0/type", "iwlwifi_1"}, {"class/thermal/thermal_zone0/temp", "39000"},
          {"class/hwmon/hwmon0/name", "nvme"}, {"class/hwmon/hwmon0/temp1_input", "35000"}},
         std::nullopt},
        {"unreadable value", {{"class/hwmon/hwmon0/name", "coretemp"}, {"class/hwmon/hwmon0/temp1_input", "hot"}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        // Files left from the case before would be found again and could win over the sensor under
        // test.
        fs::remove_all(sys_ / "class");
        for (const auto& [path, line] : c.files) writeSys(path, line);
        const auto reader = SMCTemperature::make();
        ASSERT_EQ(reader != nullptr, c.celsius.has_value()) << c.name;
        if (!reader) continue;
        // A sensor read from /sys is reported under this key, whichever file it came from.
        EXPECT_EQ(reader->sensorKey(), "TC0P") << c.name;
        EXPECT_EQ(reader->celsius(), c.celsius) << c.name;
    }
}

// Both sources have a value here, 61 from /sys and 80 from the controller; the controller must be
// preferred.
TEST_F(SMCTemperatureTest, SimulatedKeysWinOverTheSensors) {
    writeSys("class/hwmon/hwmon0/name", "coretemp");
    writeSys("class/hwmon/hwmon0/temp1_input", "61000");
    simulate(R"({"temperatures": {"TC0P": 80}})");
    const auto reader = SMCTemperature::make();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->celsius(), 80.0);
}

} // namespace
} // namespace qvn
