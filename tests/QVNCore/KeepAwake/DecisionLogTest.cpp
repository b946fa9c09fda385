/*
 * Exercises a log that stores one JSON object per line and trims itself by entry count and by
 * bytes. Most tests append through the log and then look at the result twice: through recent(),
 * and through the raw file text or mode read by the helpers here. Others write the file by hand
 * first, to see how existing content is read and rewritten. The fixture gives each test a fresh
 * folder, and the file does not exist until a test creates it.
 */
#include "QVNCore/KeepAwake/DecisionLog.hpp"

#include "support/TempDir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace qvn {
namespace {

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
    // A file that cannot be opened gives an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, so the next step of
    // a test sees the complete content.
    std::ofstream(path, std::ios::binary) << text;
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a comparison
    // with 0600 would notice those too.
    return info.st_mode & 07777;
}

DecisionEntry made(std::int64_t ts, std::string actor, std::string action) {
    DecisionEntry entry;
    entry.ts = ts;
    entry.actor = std::move(actor);
    entry.action = std::move(action);
    return entry;
}

// The timestamp doubles as the entry's identity, which lets the order and trimming tests compare
// plain numbers.
DecisionEntry numbered(std::int64_t n) {
    return made(n, "agent", "lease.acquire");
}

std::vector<std::int64_t> timesOf(const std::vector<DecisionEntry>& entries) {
    std::vector<std::int64_t> times;
    for (const auto& entry : entries) times.push_back(entry.ts);
    return times;
}

std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> values;
    for (std::int64_t n = first; n <= last; ++n) values.push_back(n);
    return values;
}

class DecisionLogTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    // Must stay below dir: members are initialised in declaration order and this path is built
    // from it.
    fs::path url = dir / "decisions.jsonl";
};

TEST_F(DecisionLogTest, CapsBelowOneBecomeOne) {
    for (const std::int64_t cap : {0, -1, -1000}) {
        const DecisionLog log(url, cap, cap);
        EXPECT_EQ(log.maxEntries(), 1);
        EXPECT_EQ(log.maxBytes(), 1);
    }
    // Constructing a log touches no file; the first append creates it.
    EXPECT_FALSE(fs::exists(url));
}

TEST_F(DecisionLogTest, DefaultLocationFollowsTheConfigurationFolder) {
    const char* saved = std::getenv("QVN_CONFIG_DIR");
    // Copied before setenv, since the pointer from getenv may no longer be valid once the variable
    // changes.
    const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("QVN_CONFIG_DIR", dir.path().c_str(), 1);
    // EXPECT lets the test go on after a mismatch, so the variable is still put back for later
    // tests.
    EXPECT_EQ(DecisionLog::defaultURL(), url);
    if (old) ::setenv("QVN_CONFIG_DIR", old->c_str(), 1);
    else ::unsetenv("QVN_CONFIG_DIR");
}

TEST_F(DecisionLogTest, FirstAppendCreatesPrivateFolderAndFile) {
    // Two folder levels are missing, and both must come out private, not just the innermost.
    const fs::path nested = dir / "a" / "b" / "decisions.jsonl";
    DecisionLog log(nested);
    log.append(numbered(7));
    EXPECT_EQ(modeOf(dir / "a"), 0700u);
    EXPECT_EQ(modeOf(dir / "a" / "b"), 0700u);
    EXPECT_EQ(modeOf(nested), 0600u);

    const std::string text = fileText(nested);
    // ASSERT, because back() on an empty string would be undefined. One line feed that is also the
    // last character means exactly one complete line.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.back(), '\n');
    const auto line = nlohmann::json::parse(text);
    // Equality over the whole object also shows that unset optional fields are left out instead of
    // being written as null.
    EXPECT_EQ(line, (nlohmann::json{{"ts", 7}, {"actor", "agent"}, {"action", "lease.acquire"}}));
}

TEST_F(DecisionLogTest, EachAppendMakesLooseModesPrivateAgain) {
    const fs::path folder = dir / "config";
    fs::create_directory(folder);
    writeText(folder / "decisions.jsonl", "");
    ::chmod(folder.c_str(), 0755);
    ::chmod((folder / "decisions.jsonl").c_str(), 0644);
    DecisionLog(folder / "decisions.jsonl").append(numbered(1));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "decisions.jsonl"), 0600u);
}

TEST_F(DecisionLogTest, EntriesReadBackWithEveryFieldOnOneLineEach) {
    DecisionLog log(url);
    DecisionEntry full = made(1767225600, "user", "rule.set");
    // Line feeds are the hazard here, because a raw one would split the entry into two lines; the
    // quotes and multi-byte characters must survive the round trip as well.
    full.intent = "app\nwith \"quotes\" \xE2\x80\x94 and \xF0\x9F\x98\x80";
    full.state = "eco";
    full.reason = "line one\nline two";
    full.holders = 2;
    log.append(full);
    log.append(numbered(2));
    EXPECT_EQ(log.recent(10), (std::vector<DecisionEntry>{full, numbered(2)}));
    const std::string text = fileText(url);
    // Two entries give two line feeds although intent and reason contain their own, so those were
    // escaped.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(DecisionLogTest, RecentReturnsTheNewestInFileOrder) {
    DecisionLog log(url);
    EXPECT_TRUE(log.recent(5).empty());  // no file yet
    for (std::int64_t n = 1; n <= 3; ++n) log.append(numbered(n));
    // With entries 1 to 3, a limit of 2 gives {2, 3}: the newest ones, still oldest first. Zero
    // and negative limits give nothing, and a limit above the count gives everything.
    const std::pair<std::int64_t, std::vector<std::int64_t>> cases[] = {
        {0, {}}, {-1, {}}, {1, {3}}, {2, {2, 3}}, {3, {1, 2, 3}}, {5, {1, 2, 3}}};
    for (const auto& [limit, expected] : cases) {
        EXPECT_EQ(timesOf(log.recent(limit)), expected) << "limit " << limit;
    }
}

TEST_F(DecisionLogTest, DefaultCapKeepsTheNewestThousand) {
    DecisionLog log(url);
    // One entry more than the default cap, so entry 1 is dropped and 2 to 1001 remain.
    for (std::int64_t n = 1; n <= 1001; ++n) log.append(numbered(n));
    EXPECT_EQ(timesOf(log.recent(2000)), range(2, 1001));
}

TEST_F(DecisionLogTest, ByteCapKeepsTheNewestLinesThatFitWithoutSkipping) {
    const DecisionEntry small = numbered(1);
    DecisionEntry large = numbered(2);
    large.reason = std::string(200, 'x');
    const DecisionEntry newest = numbered(3);
    const auto line = [](const DecisionEntry& entry) { return nlohmann::json(entry).dump() + "\n"; };
    writeText(url, line(small) + line(large));
    // The large line fits alone and so do the two small ones, but the large
    // one and the newest do not: the walk stops there.
    const auto cap = static_cast<std::int64_t>(line(large).size() + 10);
    // Guards the setup: if the two small lines did not fit together, the first would be dropped
    // for its size and the test would prove nothing about stopping at the large one.
    ASSERT_LE(line(small).size() + line(newest).size(), static_cast<std::size_t>(cap));
    DecisionLog log(url, 100, cap);
    log.append(newest);
    EXPECT_EQ(fileText(url), line(newest));
    // The file was made by writeText with default permissions, so the trimmed file must have been
    // given private ones.
    EXPECT_EQ(modeOf(url), 0600u);
}

TEST_F(DecisionLogTest, EntryLargerThanTheByteCapLeavesAnEmptyFile) {
    // The action field alone is longer than 20 bytes, so even the entry just appended cannot be
    // kept.
    DecisionLog log(url, 100, 20);
    log.append(numbered(1));
    EXPECT_TRUE(fs::exists(url));
    EXPECT_EQ(fs::file_size(url), 0u);
    EXPECT_TRUE(log.recent(10).empty());
}

TEST_F(DecisionLogTest, ForeignAndMalformedLines) {
    // Two of the seven lines are usable. The second of them has leading blanks, an unknown key,
    // nulls and a carriage return, and still reads as an entry with its optional fields unset. A
    // blank line, non-JSON text, a text timestamp, a missing action and an array are passed over.
    writeText(url,
              "{\"ts\":1,\"actor\":\"agent\",\"action\":\"a\"}\n"
              "\n"
              "not json at all\n"
              " \t{\"action\":\"b\",\"extra\":[1],\"actor\":\"user\",\"ts\":2,\"intent\":null,\"holders\":null}\r\n"
              "{\"ts\":\"3\",\"actor\":\"agent\",\"action\":\"wrong type\"}\n"
              "{\"ts\":4,\"actor\":\"agent\"}\n"
              "[5]\n");
    const DecisionLog reader(url);
    EXPECT_EQ(reader.recent(10), (std::vector<DecisionEntry>{made(1, "agent", "a"), made(2, "user", "b")}));

    // Seven line feeds exceed the cap of four, so the next append rewrites
    // the file in this writer's form and the unreadable lines are gone.
    DecisionLog log(url, 4);
    log.append(numbered(9));
    EXPECT_EQ(timesOf(log.recent(10)), (std::vector<std::int64_t>{1, 2, 9}));
    // Keys come out in alphabetical order, as nlohmann's default object sorts them; the unknown
    // key and the nulls are not carried over.
    EXPECT_EQ(fileText(url), "{\"action\":\"a\",\"actor\":\"agent\",\"ts\":1}\n"
                             "{\"action\":\"b\",\"actor\":\"user\",\"ts\":2}\n"
                             "{\"action\":\"lease.acquire\",\"actor\":\"agent\",\"ts\":9}\n");
}

TEST_F(DecisionLogTest, UnwritableLocationIsSilent) {
    // A regular file in the folder's place makes creation fail even for root, which permission
    // bits would not.
    writeText(dir / "blocker", "a file where the folder should be");
    DecisionLog log(dir / "blocker" / "decisions.jsonl");
    EXPECT_NO_THROW(log.append(numbered(1)));
    EXPECT_TRUE(log.recent(10).empty());
}

TEST_F(DecisionLogTest, ALinkPlantedAtTheLogLeavesItsTargetUntouched) {
    const fs::path target = dir / "elsewhere";
    writeText(target, "someone else's\n");
    ::chmod(target.c_str(), 0644);
    fs::create_symlink(target, url);
    DecisionLog log(url);
    log.append(numbered(1));
    // Neither the content nor the mode of the target may change, so the append must not write or
    // tighten permissions through the link.
    EXPECT_EQ(fileText(target), "someone else's\n");
    EXPECT_EQ(modeOf(target), 0644u);
}

TEST_F(DecisionLogTest, ConcurrentAppendsAndTrimsLoseNothingRecent) {
    DecisionLog log(url, 40);
    std::vector<std::thread> writers;
    for (std::int64_t writer = 0; writer < 4; ++writer) {
        // The writer number is captured by value because the loop variable changes; the log is
        // shared by reference and outlives the threads, which are joined below.
        writers.emplace_back([&log, writer] {
            for (std::int64_t n = 0; n < 25; ++n) {
                // Steps of 1000 keep the numbers of the four writers apart.
                log.append(numbered(writer * 1000 + n));
                log.recent(5);
            }
        });
    }
    for (auto& thread : writers) thread.join();
    const std::string text = fileText(url);
    // 100 appends against a cap of 40 must leave exactly 40 lines. That recent() then returns 40
    // entries shows that each line still parses, so no write was torn or interleaved.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 40);
    EXPECT_EQ(log.recent(100).size(), 40u);
}

} // namespace
} // namespace qvn
