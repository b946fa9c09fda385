// qvn-snap: draws a view of the app offscreen to PNG from a fixture state,
// so views can be looked at without a Mac. Its command line is kUsageText
// below, which --help prints.

#include "QuorvaneApp/Snap/SnapScene.hpp"
#include "QuorvaneApp/Snap/SnapViews.hpp"
#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/AppLook.hpp"
#include "QVNCore/Support/EnumTexts.hpp"
#include "platform/Environment.hpp"

#include <QApplication>
#include <QTranslator>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Larger than kUsage on purpose of the order: snapFolder keeps the highest status, so a bad
// fixture outranks a picture that could not be written.
constexpr int kBadFixture = 2;
constexpr int kUsage = 1;

constexpr const char* kUsageText =
    "usage: qvn-snap --view NAME [--fixture F.json] [--lang en|zh-Hans] [--size WxH]\n"
    "                [--bundle APP] --out F.png\n"
    "       qvn-snap --fixtures DIR --out-dir DIR [--lang ...] [--size ...] [--bundle ...]\n"
    "                every *.json of DIR, each naming its view in \"snapView\", to\n"
    "                DIR/<name>.png\n"
    "       qvn-snap --list    the views with their view keys, and the part fields\n"
    "       qvn-snap --help    this text\n"
    "\n"
    "--view names the view in place of the fixture's \"snapView\"; the fixture's\n"
    "\"view\" member holds the view's state, e.g. {\"view\": {\"tourStep\": 1}}.\n"
    "--lang is en unless given; --size is 760x1180 unless given. A sheet of a fixed\n"
    "size is drawn at its own size whatever --size asks.\n"
    "\n"
    "Exit status: 0 when every picture was written, 2 when a fixture or view is bad\n"
    "(named on standard error; it gives no picture), 1 for a wrong command line or a\n"
    "picture that could not be written.\n";

// The command line as given: values is keyed by the option's full name, dashes included, and holds
// no defaults. Those are filled in by main.
struct Options {
    std::map<std::string, std::string> values;
    bool list = false;
    bool help = false;

    // Unlike the map's own operator[], this is const and inserts nothing. An absent option and one
    // given as an empty string read the same here, so code that must tell them apart asks
    // values.count.
    std::string operator[](const std::string& name) const {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    }
};

// Reads the arguments left to right; nothing comes back after the first one it does not know, even
// when --help stands elsewhere on the line.
std::optional<Options> parseOptions(int argc, char** argv) {
    static const std::vector<std::string> named{"--view", "--fixture", "--lang", "--size", "--bundle", "--out",
                                                "--fixtures", "--out-dir"};
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--list") {
            options.list = true;
        } else if (argument == "--help" || argument == "-h") {
            // The bound on i + 1 sends a named option in last place, with no value after it, to
            // the error branch.
            options.help = true;
        } else if (std::find(named.begin(), named.end(), argument) != named.end() && i + 1 < argc) {
            // The next argument is taken as the value whatever it looks like: "--out --list"
            // writes to a file named "--list". A repeated option keeps its last value.
            options.values[argument] = argv[++i];
        } else {
            std::cerr << "qvn-snap: unexpected argument " << argument << "\n" << kUsageText;
            return std::nullopt;
        }
    }
    return options;
}

void list() {
    std::cout << "views:\n";
    for (const qvn::SnapView& view : qvn::snapViews()) {
        std::cout << "  " << view.name << "  " << view.description << "\n";
        for (const auto& [key, kind] : view.viewKeys) std::cout << "    view." << key << "  " << qvn::kindName(kind) << "\n";
    }
    std::cout << "part fields:\n";
    for (const qvn::PartFixtureField& field : qvn::partFixtureFields()) {
        std::cout << "  " << field.name << "  " << qvn::kindName(field.kind) << "\n";
    }
}

// Times of day are drawn in the fixture's zone.
void useTimeZone(const std::optional<std::string>& zone) {
    // tzset has to follow the change, because the C library's local time functions work from the
    // zone it last read. In a folder run this happens again for each picture.
    qvn::platform::setEnvironmentValue("TZ", zone);
    ::tzset();
}

// 0 when written; the exit status otherwise.
int snap(const qvn::SnapRequest& request, QSize size, const fs::path& out, const std::string& source) {
    try {
        // The zone is set before the scene exists, so times formatted while the views are being
        // built already use it.
        useTimeZone(request.fixture.timeZone);
        qvn::SnapScene scene(request);
        const QImage image = scene.render(size);
        if (!image.save(QString::fromStdString(out.string()), "PNG")) {
            std::cerr << "qvn-snap: cannot write " << out << "\n";
            return kUsage;
        }
        return 0;
    } catch (const qvn::FixtureError& error) {
        std::cerr << "qvn-snap: " << source << ": " << error.what() << "\n";
        return kBadFixture;
    }
}

qvn::SnapFixture fixtureFrom(const std::string& path) {
    // Without a path the view is drawn from a default-constructed fixture.
    return path.empty() ? qvn::SnapFixture{} : qvn::readSnapFixtureFile(path);
}

int snapOne(const Options& options, QSize size, std::optional<fs::path> bundle) {
    if (options["--out"].empty()) {
        std::cerr << "qvn-snap: --out is missing\n";
        return kUsage;
    }
    // The name that error messages carry: the fixture's path, or "--view" when there is no file to
    // blame.
    const std::string source = options["--fixture"].empty() ? "--view" : options["--fixture"];
    // The fixture is read while the request is being put together, before snap and its own try are
    // entered, so a file that fails to read has to be caught here.
    try {
        return snap({fixtureFrom(options["--fixture"]), options["--view"], std::move(bundle)}, size, options["--out"],
                    source);
    } catch (const qvn::FixtureError& error) {
        std::cerr << "qvn-snap: " << source << ": " << error.what() << "\n";
        return kBadFixture;
    }
}

// Draws every fixture even when some fail, and returns the worst status: results of 0, 2 and 1
// give 2.
int snapFolder(const Options& options, QSize size, const std::optional<fs::path>& bundle) {
    const fs::path outDir = options["--out-dir"];
    if (outDir.empty()) {
        std::cerr << "qvn-snap: --out-dir is missing\n";
        return kUsage;
    }
    std::vector<fs::path> fixtures;
    std::error_code error;
    // If the folder cannot be opened, the constructor sets error and yields an end iterator, so
    // the loop is skipped and the check below reports it. Subfolders are not entered.
    for (const auto& entry : fs::directory_iterator(options["--fixtures"], error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") fixtures.push_back(entry.path());
    }
    if (error) {
        std::cerr << "qvn-snap: cannot read " << options["--fixtures"] << ": " << error.message() << "\n";
        return kUsage;
    }
    // Directory order is unspecified; sorting makes the pictures and messages come in the same
    // order on each run.
    std::sort(fixtures.begin(), fixtures.end());
    fs::create_directories(outDir);
    int status = 0;
    for (const fs::path& path : fixtures) {
        int result = 0;
        try {
            // The view name stays empty, so the fixture's own "snapView" decides. Only the last
            // extension is replaced: "tab.dark.json" becomes "tab.dark.png".
            result = snap({qvn::readSnapFixtureFile(path.string()), {}, bundle}, size,
                          outDir / path.filename().replace_extension(".png"), path.string());
        } catch (const qvn::FixtureError& failure) {
            std::cerr << "qvn-snap: " << path.string() << ": " << failure.what() << "\n";
            result = kBadFixture;
        }
        status = std::max(status, result);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // QApplication picks its platform plugin when constructed, so this must come first. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) return kUsage;
    // Help and the list are answered before a temporary home or a QApplication exists, so these
    // returns have nothing to clean up.
    if (options->help) {
        std::cout << kUsageText;
        return 0;
    }
    if (options->list) {
        list();
        return 0;
    }
    // The default applies only when the option is absent; one given with an empty value goes to
    // the parser like other text.
    const std::optional<QSize> size = qvn::parseSnapSize(options->values.count("--size") ? (*options)["--size"] : "760x1180");
    const auto language = qvn::parseEnum<qvn::AppLanguage>(options->values.count("--lang") ? (*options)["--lang"] : "en");
    // The system language is an AppLanguage value as well, but it is refused so that a picture's
    // language is the one named on the command line.
    if (!size || !language || *language == qvn::AppLanguage::system) {
        std::cerr << "qvn-snap: --size takes WxH and --lang en or zh-Hans\n";
        return kUsage;
    }
    // A home of its own: nothing the views read or write reaches the user's.
    const fs::path home = fs::temp_directory_path() / ("qvn-snap-home-" + std::to_string(::getpid()));
    // The process id in the name keeps runs at the same time apart. HOME is changed before
    // QApplication is built, so Qt's own lookups see the temporary folder too.
    fs::create_directories(home);
    qvn::platform::setEnvironmentValue("HOME", home.string());

    QApplication application(argc, argv);
    qvn::applyAppLook(application);
    QTranslator translator;
    // A translation that does not load is no error: the texts stay as written in the source. Qt
    // keeps only a pointer to the translator, which therefore has to outlive the drawing.
    if (qvn::loadTranslation(translator, *language)) QCoreApplication::installTranslator(&translator);

    std::optional<fs::path> bundle;
    if (!(*options)["--bundle"].empty()) bundle = fs::path((*options)["--bundle"]);
    // With --fixtures given, the options --view, --fixture and --out are not read.
    const int status = (*options)["--fixtures"].empty() ? snapOne(*options, *size, bundle)
                                                        : snapFolder(*options, *size, bundle);
    // The error_code overload does not throw on a failed removal, so cleaning up leaves the
    // pictures' status as it is.
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return status;
}
