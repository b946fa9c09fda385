#include "platform/PathMapping.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace qvn::platform {
namespace {

struct MappingCase {
    std::string macPath;
    PathRoute route;
    std::string local; // empty when refused
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MappingCase; failures then name the path instead of dumping bytes.
void PrintTo(const MappingCase& mappingCase, std::ostream* out) { *out << mappingCase.macPath; }

class PathMappingTable : public ::testing::TestWithParam<MappingCase> {};

// Shared by the tables, the reverse lookup and the resolve test. These tests create neither
// folder, so the expected results rest on the path text.
const PathMapping kMapping("/qroot", "/home/ana");

TEST_P(PathMappingTable, MapsToItsPlace) {
    const MappingCase& expected = GetParam();
    const MappedPath mapped = kMapping.map(expected.macPath);
    EXPECT_EQ(mapped.route, expected.route);
    EXPECT_EQ(mapped.local, std::filesystem::path(expected.local));
    // A refusal must name the path as it was given and leave local empty; other routes must carry
    // no refusal text. For the empty path the search finds "" in any string, so that row really
    // checks only the route and the empty local path.
    if (expected.route == PathRoute::refused) {
        EXPECT_NE(mapped.refusal.find(expected.macPath), std::string::npos) << mapped.refusal;
    } else {
        EXPECT_EQ(mapped.refusal, "");
    }
}

// The tools keep their path below the root, except lsregister, whose long framework path is
// shortened to /usr/bin/lsregister. Odd spellings are normalized before the lookup: in
// /usr/lib/../../sbin/shutdown the two steps up cancel lib and usr, which leaves /sbin/shutdown.
INSTANTIATE_TEST_SUITE_P(
    StandIns, PathMappingTable,
    ::testing::Values(
        MappingCase{"/usr/bin/pmset", PathRoute::standIn, "/qroot/usr/bin/pmset"},
        MappingCase{"/usr/bin/sudo", PathRoute::standIn, "/qroot/usr/bin/sudo"},
        MappingCase{"/usr/sbin/visudo", PathRoute::standIn, "/qroot/usr/sbin/visudo"},
        MappingCase{"/usr/sbin/taskpolicy", PathRoute::standIn, "/qroot/usr/sbin/taskpolicy"},
        MappingCase{"/bin/launchctl", PathRoute::standIn, "/qroot/bin/launchctl"},
        MappingCase{"/usr/bin/osascript", PathRoute::standIn, "/qroot/usr/bin/osascript"},
        MappingCase{"/usr/bin/memory_pressure", PathRoute::standIn, "/qroot/usr/bin/memory_pressure"},
        MappingCase{"/usr/sbin/purge", PathRoute::standIn, "/qroot/usr/sbin/purge"},
        MappingCase{"/usr/bin/caffeinate", PathRoute::standIn, "/qroot/usr/bin/caffeinate"},
        MappingCase{"/sbin/shutdown", PathRoute::standIn, "/qroot/sbin/shutdown"},
        MappingCase{"/usr/sbin/chown", PathRoute::standIn, "/qroot/usr/sbin/chown"},
        MappingCase{"/usr/bin/install", PathRoute::standIn, "/qroot/usr/bin/install"},
        MappingCase{"/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/"
                    "Support/lsregister",
                    PathRoute::standIn, "/qroot/usr/bin/lsregister"},
        // Spelled oddly, still the same tool.
        MappingCase{"/usr//bin/./pmset", PathRoute::standIn, "/qroot/usr/bin/pmset"},
        MappingCase{"//sbin/shutdown", PathRoute::standIn, "/qroot/sbin/shutdown"},
        MappingCase{"/usr/lib/../../sbin/shutdown", PathRoute::standIn, "/qroot/sbin/shutdown"}));

// These reach the machine's own programs, so the local path equals the Mac path and the root plays
// no part.
INSTANTIATE_TEST_SUITE_P(RealTools, PathMappingTable,
                         ::testing::Values(MappingCase{"/bin/sh", PathRoute::realTool, "/bin/sh"},
                                           MappingCase{"/usr/bin/true", PathRoute::realTool, "/usr/bin/true"},
                                           MappingCase{"/usr/bin/mktemp", PathRoute::realTool, "/usr/bin/mktemp"},
                                           MappingCase{"/bin/rm", PathRoute::realTool, "/bin/rm"},
                                           MappingCase{"/usr/bin/base64", PathRoute::realTool, "/usr/bin/base64"},
                                           MappingCase{"/bin/chmod", PathRoute::realTool, "/bin/chmod"},
                                           MappingCase{"/usr/bin/du", PathRoute::realTool, "/usr/bin/du"}));

INSTANTIATE_TEST_SUITE_P(Refused, PathMappingTable,
                         ::testing::Values(MappingCase{"/usr/bin/yes", PathRoute::refused, ""},
                                           MappingCase{"/sbin/reboot", PathRoute::refused, ""},
                                           MappingCase{"/usr/sbin/halt", PathRoute::refused, ""},
                                           MappingCase{"/bin/systemctl", PathRoute::refused, ""},
                                           // The live tools' own Linux spellings.
                                           MappingCase{"/usr/sbin/shutdown", PathRoute::refused, ""},
                                           MappingCase{"/usr/bin/sh", PathRoute::refused, ""},
                                           MappingCase{"/usr/bin/../../sbin/reboot", PathRoute::refused, ""},
                                           MappingCase{"/sbin", PathRoute::refused, ""},
                                           // Only the tables reach the machine's own system.
                                           MappingCase{"/usr/libexec/polkit-agent-helper-1", PathRoute::refused, ""},
                                           MappingCase{"/usr/local/sbin/tool", PathRoute::refused, ""},
                                           MappingCase{"/usr/lib/systemd/systemd-sleep", PathRoute::refused, ""},
                                           MappingCase{"/lib/systemd/systemd-hibernate", PathRoute::refused, ""},
                                           MappingCase{"/lib64/ld-linux-x86-64.so.2", PathRoute::refused, ""},
                                           MappingCase{"/etc/init.d/reboot", PathRoute::refused, ""},
                                           MappingCase{"/etc/sudoers", PathRoute::refused, ""},
                                           MappingCase{"/boot/vmlinuz", PathRoute::refused, ""},
                                           MappingCase{"sbin/shutdown", PathRoute::refused, ""},
                                           MappingCase{"shutdown", PathRoute::refused, ""},
                                           MappingCase{"", PathRoute::refused, ""}));

// System folders move below the root, while home paths, paths already inside the root and
// unrelated paths stay as they are. Only the sudoers.d folder of /etc is shown as placed;
// /etc/sudoers itself is refused above. Prefixes are compared by whole folder names, so
// /home/anabel is not inside /home/ana and /etcetera is not /etc.
INSTANTIATE_TEST_SUITE_P(
    Folders, PathMappingTable,
    ::testing::Values(
        MappingCase{"/Applications/Tools/X.app", PathRoute::systemFolder, "/qroot/Applications/Tools/X.app"},
        MappingCase{"/System/Applications/Utilities", PathRoute::systemFolder,
                    "/qroot/System/Applications/Utilities"},
        MappingCase{"/etc/sudoers.d/quorvane-app-shutdown", PathRoute::systemFolder,
                    "/qroot/etc/sudoers.d/quorvane-app-shutdown"},
        MappingCase{"/Library/Caches/Homebrew", PathRoute::systemFolder, "/qroot/Library/Caches/Homebrew"},
        MappingCase{"/home/ana/Library/LaunchAgents/a.plist", PathRoute::home,
                    "/home/ana/Library/LaunchAgents/a.plist"},
        MappingCase{"/qroot/usr/bin/pmset", PathRoute::insideRoot, "/qroot/usr/bin/pmset"},
        MappingCase{"/qroot/var/pmset.json", PathRoute::insideRoot, "/qroot/var/pmset.json"},
        MappingCase{"/tmp/com.qvn.helper.sock", PathRoute::asIs, "/tmp/com.qvn.helper.sock"},
        MappingCase{"/work/build/bin/qvn-helper", PathRoute::asIs, "/work/build/bin/qvn-helper"},
        // Names that only begin like a tool folder.
        MappingCase{"/sbinx/tool", PathRoute::asIs, "/sbinx/tool"},
        MappingCase{"/etcetera/x", PathRoute::asIs, "/etcetera/x"},
        MappingCase{"/opt/tools/bin/x", PathRoute::asIs, "/opt/tools/bin/x"},
        MappingCase{"/dev/null", PathRoute::asIs, "/dev/null"},
        MappingCase{"/home/anabel/x", PathRoute::asIs, "/home/anabel/x"}));

// A root or home that covers the system's own tool folders must never turn a
// stand-in or a refusal into the live program.
TEST(PathMapping, RootOrHomeOverSystemFoldersNeverReachesLiveTools) {
    for (const char* root : {"/", "/usr", "/usr/"}) {
        const PathMapping mapping(root, "/home/ana");
        EXPECT_EQ(mapping.map("/sbin/shutdown").route, PathRoute::refused) << root;
        EXPECT_EQ(mapping.map("/sbin/reboot").route, PathRoute::refused) << root;
    }
    EXPECT_EQ(PathMapping("/", "/home/ana").map("/usr/bin/pmset").route, PathRoute::refused);
    // A home of "/" contains every absolute path, so this shows that the tool and system folder
    // rules win over the home rule: reboot stays refused and /Library/Caches still goes below the
    // root.
    const PathMapping homeAtTop("/qroot", "/");
    EXPECT_EQ(homeAtTop.map("/sbin/reboot").route, PathRoute::refused);
    EXPECT_EQ(homeAtTop.map("/Library/Caches").local, "/qroot/Library/Caches");
}

// Without HOME the mapping still knows the home folder: the account's.
TEST(PathMapping, CurrentTakesTheAccountsHomeWhenHOMEIsUnset) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const std::filesystem::path accountHome = account->pw_dir;
    // An account without a folder of its own could not show the home route, so the test is skipped
    // before the environment is touched.
    if (accountHome.empty() || accountHome == "/") GTEST_SKIP() << "the account has no home folder of its own";
    const char* saved = std::getenv("HOME");
    // The text is copied because the pointer from getenv may not outlive the unsetenv below.
    const std::optional<std::string> home = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    ::unsetenv("HOME");
    // The route is taken while HOME is unset and checked after HOME is restored, so a failed check
    // leaves the environment intact for later tests.
    const PathRoute route = PathMapping::current().map((accountHome / "Library/LaunchAgents/a.plist").string()).route;
    if (home) ::setenv("HOME", home->c_str(), 1);
    EXPECT_EQ(route, PathRoute::home);
}

TEST(PathMapping, RelativeRootPlacesNothing) {
    // "./usr/.." looks deeper but normalizes to ".", so it is still relative.
    for (const char* root : {".", "qroot", "./usr/.."}) {
        const PathMapping mapping(root, "/home/ana");
        EXPECT_EQ(mapping.map("/usr/bin/install").route, PathRoute::refused) << root;
        EXPECT_EQ(mapping.map("/etc/sudoers.d/quorvane-app-shutdown").route, PathRoute::refused) << root;
        // Paths that need no place below the root keep working even when the root is unusable.
        EXPECT_EQ(mapping.map("/tmp/x").route, PathRoute::asIs) << root;
    }
}

// Links anywhere on the way to a stand-in could hand back the live tool.
class StandInLinks : public ::testing::Test {
protected:
    // Creates the parent folders too, so a test can name a deep path in an empty base.
    void makeFile(const std::filesystem::path& relativePath) const {
        const auto file = base_ / relativePath;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "#!/bin/sh\n";
    }
    // The target is stored as given: a relative one is resolved from the link's own folder, not
    // from base_, and it need not exist. Creating a link where one already stands throws, so each
    // call needs a fresh path.
    std::filesystem::path linkAt(const std::filesystem::path& relativePath, const std::filesystem::path& target) const {
        const auto link = base_ / relativePath;
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(target, link);
        return link;
    }
    PathMapping mapping(const std::filesystem::path& root) const { return PathMapping(root, base_ / "home"); }
    const std::filesystem::path& base() const { return base_.path(); }

private:
    qvn::testing::TempDir base_;
};

TEST_F(StandInLinks, RootLinkedToTheTopIsRefused) {
    // Below this root, usr/bin/install resolves to the machine's own /usr/bin/install, although
    // its text begins with the temporary folder.
    const auto root = linkAt("top", "/");
    for (const char* tool : {"/usr/bin/install", "/sbin/shutdown", "/usr/sbin/chown", "/bin/launchctl"}) {
        const MappedPath mapped = mapping(root).map(tool);
        EXPECT_EQ(mapped.route, PathRoute::refused) << tool << " -> " << mapped.local;
    }
}

TEST_F(StandInLinks, SystemFoldersNeverLandInTheMachinesOwn) {
    // Here the root is an ordinary folder and just the innermost part is a link, so checking the
    // root alone would not catch it.
    linkAt("etc-root/etc/sudoers.d", "/etc/sudoers.d");
    // Three ways to end in the machine's own folder: the top itself, a link to the top, and a link
    // deep inside the root.
    const std::array<std::filesystem::path, 3> roots{"/", linkAt("top-root", "/"), base() / "etc-root"};
    for (const auto& root : roots) {
        const MappedPath mapped = mapping(root).map("/etc/sudoers.d/quorvane-app-shutdown");
        EXPECT_EQ(mapped.route, PathRoute::refused) << root << " -> " << mapped.local;
    }
    // The counterpart: a plain root is accepted, even though this test never creates it.
    EXPECT_EQ(mapping(base() / "root").map("/etc/sudoers.d/x").local, base() / "root/etc/sudoers.d/x");
}

TEST_F(StandInLinks, StandInLinkedOutOfTheRootIsRefused) {
    makeFile("elsewhere/install");
    // The third target is no system program, which shows that leaving the root is reason enough to
    // refuse.
    const std::array<std::filesystem::path, 3> targets{"/usr/bin/touch", "/bin/touch", base() / "elsewhere/install"};
    for (std::size_t index = 0; index < targets.size(); ++index) {
        // Each target gets its own root, since the link in the previous one already exists. The
        // path stays relative because linkAt puts the base in front; mapping needs the full path.
        const std::filesystem::path root = "root" + std::to_string(index);
        linkAt(root / "usr/bin/install", targets[index]);
        const MappedPath mapped = mapping(base() / root).map("/usr/bin/install");
        EXPECT_EQ(mapped.route, PathRoute::refused) << targets[index];
    }
}

TEST_F(StandInLinks, LinksThatStayInsideTheRootAreKept) {
    makeFile("root/libexec/install");
    // From root/usr/bin the two steps up lead to root, so the link ends at root/libexec/install,
    // still inside.
    linkAt("root/usr/bin/install", "../../libexec/install");
    linkAt("linked-root", base() / "root");
    for (const auto& root : {base() / "root", base() / "linked-root"}) {
        const MappedPath mapped = mapping(root).map("/usr/bin/install");
        EXPECT_EQ(mapped.route, PathRoute::standIn) << root << ": " << mapped.refusal;
        // The result keeps the root as it was given: links are followed for the check but not
        // written into the local path.
        EXPECT_EQ(mapped.local, root / "usr/bin/install");
    }
}

// The reverse lookup names a process's executable as the Mac would: what
// runs from the root stands in for the system's own program or folder.
TEST(PathMapping, MacPathTakesLocalPathsInsideTheRootBack) {
    // The root prefix is dropped, and lsregister gets its long framework path back. The reverse is
    // wider than the forward tables: powerd and launchd are taken back although no table here maps
    // them. /qrootless shows that the root is compared as a whole folder name.
    const std::array<std::pair<std::string, std::string>, 10> cases{{
        {"/qroot/usr/bin/caffeinate", "/usr/bin/caffeinate"},
        {"/qroot/usr/bin/lsregister",
         "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister"},
        {"/qroot/usr/libexec/powerd", "/usr/libexec/powerd"},
        {"/qroot/sbin/launchd", "/sbin/launchd"},
        {"/qroot/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock",
         "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock"},
        {"/qroot/Applications/Player.app/Contents/MacOS/Player", "/Applications/Player.app/Contents/MacOS/Player"},
        // Outside the root: as it stands.
        {"/usr/bin/caffeinate", "/usr/bin/caffeinate"},
        {"/qrootless/usr/bin/caffeinate", "/qrootless/usr/bin/caffeinate"},
        {"/home/ana/Player.app/Contents/MacOS/Player", "/home/ana/Player.app/Contents/MacOS/Player"},
        {"relative/usr/bin/caffeinate", "relative/usr/bin/caffeinate"},
    }};
    for (const auto& [local, mac] : cases) EXPECT_EQ(kMapping.macPath(local), std::filesystem::path(mac)) << local;
}

TEST_F(StandInLinks, MacPathKnowsTheRootByItsResolvedName) {
    // The target must exist for the link to resolve to a real folder.
    std::filesystem::create_directories(base() / "root");
    const auto linked = linkAt("linked-root", base() / "root");
    // The root was given as the link but the path uses the real folder, as the system reports a
    // running program; both spellings must be recognized.
    EXPECT_EQ(mapping(linked).macPath(base() / "root/usr/bin/caffeinate"), "/usr/bin/caffeinate");
    EXPECT_EQ(mapping(linked).macPath(linked / "sbin/x"), "/sbin/x");
}

TEST(PathMapping, ResolveThrowsForRefusedPathsNamingThem) {
    EXPECT_EQ(kMapping.resolve("/usr/bin/sudo"), "/qroot/usr/bin/sudo");
    try {
        kMapping.resolve("/sbin/reboot");
        // Ends the test when nothing was thrown; otherwise a path that resolved would pass.
        FAIL() << "refused path resolved";
    } catch (const PathRefusedError& error) {
        EXPECT_NE(std::string(error.what()).find("/sbin/reboot"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace qvn::platform
