// The feedback sheet on Qt's offscreen platform, sending through a real
// FeedbackStore with the live transport to a server on 127.0.0.1 that the
// test started (or stopped), its outbox in the test's configuration folder,
// and addresses handed to the recording workspace opener of the app's
// context.

#include "QuorvaneApp/Views/Feedback/FeedbackView.hpp"

#include "QuorvaneApp/Views/Feedback/SendSpinner.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QVNCore/Services/FeedbackEntry.hpp"
#include "QVNCore/Services/LiveFeedbackTransport.hpp"
#include "QVNCore/Services/FeedbackLinks.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Json.hpp"
#include "support/LoopbackHttpServer.hpp"
#include "Views/ViewFixture.hpp"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTranslator>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Plays a user's part on the sheet, picking a kind, typing, sending and retrying, and checks three
// ends of it: what the sheet shows, what the server received and what the outbox file holds. Each
// test opens a sheet on an endpoint of its choice, and the scripted answer or a dead port decides
// the outcome: delivered, refused or queued. The store works on the fixture's executor, so a send
// gets its answer only while a test runs that executor. Stores opened one after another in a test
// share the same outbox file unless a path is given.
constexpr const char* kIssue = "https://github.com/quorvane/feedback/issues/7";

class FeedbackViewTest : public testing::ViewFixture {
protected:
    // The sheet was built on the fixture's context, so it is destroyed before the base class tears
    // down.
    void TearDown() override {
        sheet.reset();
        ViewFixture::TearDown();
    }
    fs::path outbox() const { return configDir() / "feedback-outbox.json"; }
    // The sheet sending to `endpoint`; its diagnostics are one scripted value.
    FeedbackView& open(const std::string& endpoint, fs::path outboxURL = {}) {
        // An empty path stands for the usual outbox, and the clock is fixed, so no entry's time
        // depends on when the test runs.
        FeedbackStore store(executor, endpoint, outboxURL.empty() ? outbox() : outboxURL, [] { return 1.8e9; },
                            liveFeedbackTransport(executor));
        sheet = std::make_unique<FeedbackView>(parts().context(), store,
                                               [] { return FeedbackDiagnostics{{"cores", "8"}}; }, [] {});
        sheet->show();
        settle();
        return *sheet;
    }
    // The primary button changes its label with the state of the send (Send, Sending…, Retry,
    // Done), so finding a label, or getting null for it, also tells that state.
    QAbstractButton* button(const QString& name) const {
        for (QAbstractButton* each : sheet->findChildren<QAbstractButton*>()) {
            if ((each->accessibleName().isEmpty() ? each->text() : each->accessibleName()) == name) return each;
        }
        return nullptr;
    }
    void click(const QString& name) {
        QAbstractButton* found = button(name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        found->click();
        settle();
    }
    void type(const QString& message) {
        // Replaces the whole text, so a second call does not append.
        sheet->findChild<QPlainTextEdit*>()->setPlainText(message);
        settle();
    }
    // Presses the primary button and waits for the store's answer.
    // The press itself starts the send: no settling between, or a quick
    // answer could already have ended it.
    void sendAndWait(const QString& label) {
        QAbstractButton* found = button(label);
        ASSERT_NE(found, nullptr) << label.toStdString();
        found->click();
        ASSERT_TRUE(sheet->form().sending());
        // Sending ends on delivery, refusal and failure alike; the caller has to check which one
        // it was.
        ASSERT_TRUE(executor.runUntil([&] { return !sheet->form().sending(); }, 30s));
        settle();
    }
    bool shows(const QString& text) const {
        for (const QLabel* label : sheet->findChildren<QLabel*>()) {
            // Hidden labels do not count, and the text must match in full.
            if (label->isVisible() && label->text() == text) return true;
        }
        return false;
    }
    // Our widgets have no meta-object: found as widgets, then cast.
    template <class Widget>
    std::vector<Widget*> all() const {
        std::vector<Widget*> found;
        for (QWidget* each : sheet->findChildren<QWidget*>()) {
            if (auto* widget = dynamic_cast<Widget*>(each)) found.push_back(widget);
        }
        return found;
    }
    // The footer's banner: the one shown besides the bug warning.
    QString banner() const {
        // The warning is told apart by its exact wording, curly apostrophe included; if the
        // sheet's text changes, this copy has to follow or the warning is taken for the footer's
        // banner.
        const QString bugWarning = "Bug reports are posted publicly on GitHub Issues. Don’t include personal information.";
        for (const BannerView* each : all<BannerView>()) {
            if (each->isVisible() && each->textLabel().text() != bugWarning) return each->textLabel().text();
        }
        return {};
    }
    std::vector<FeedbackEntry> queued() const {
        std::vector<FeedbackEntry> entries;
        // The outbox is a JSON list with one element for each waiting entry.
        for (const auto& each : nlohmann::json::parse(readWholeFile(outbox()))) {
            entries.push_back(each.get<FeedbackEntry>());
        }
        return entries;
    }
    RecordingWorkspaceOpener& opener() {
        return dynamic_cast<RecordingWorkspaceOpener&>(parts().context().workspaceOpener());
    }

    std::unique_ptr<FeedbackView> sheet;
};

TEST_F(FeedbackViewTest, ABugAnsweredWithAnIssueOffersToOpenIt) {
    // No kind is picked in this test: the sheet opens on a bug report.
    testing::LoopbackHttpServer server(201, std::string(R"({"issue_url":")") + kIssue + "\"}");
    open(server.url("/feedback"));
    EXPECT_FALSE(button("Send")->isEnabled());
    EXPECT_TRUE(shows("0/2000"));
    // Two spaces on either side of 15 characters make the 19 counted below; the entry that arrives
    // has only the 15.
    type("  The ring froze.  ");
    EXPECT_TRUE(shows("19/2000")) << "counted before trimming";
    sendAndWait("Send");
    EXPECT_TRUE(shows("Posted to GitHub Issues"));
    click("Open");
    EXPECT_EQ(opener().opened, std::vector<std::string>{kIssue});
    ASSERT_EQ(server.requests().size(), 1U);
    const FeedbackEntry sent = decodeFeedbackEntry(server.requests()[0].body);
    EXPECT_EQ(sent.message, "The ring froze.");
    EXPECT_TRUE(sent.diagnostics.empty()) << "bug reports start without diagnostics";
    EXPECT_NE(button("Done"), nullptr);
    EXPECT_FALSE(fs::exists(outbox()));
}

TEST_F(FeedbackViewTest, IdeasAndPraiseShowThanksAndPraiseATip) {
    // The answer carries an issue address here too, so the lack of an Open button comes from the
    // kind of report and not from the reply.
    testing::LoopbackHttpServer server(200, std::string(R"({"issue_url":")") + kIssue + "\"}");
    open(server.url("/feedback"));
    click("Idea");
    type("Dark Dock icon");
    sendAndWait("Send");
    EXPECT_TRUE(shows("Thanks — sent."));
    EXPECT_EQ(button("Open"), nullptr) << "an idea's issue is not shown";
    EXPECT_EQ(button("Tip"), nullptr);
    EXPECT_EQ(decodeFeedbackEntry(server.requests().back().body).diagnostics.at("cores"), "8")
        << "ideas send diagnostics";

    // A new sheet on the same server; the old one is replaced, while the opener's record carries
    // over. The tip address being alone in it shows that the idea opened nothing.
    open(server.url("/feedback"));
    click("Praise");
    type("Lovely");
    sendAndWait("Send");
    EXPECT_TRUE(shows("Thanks — sent."));
    click("Tip");
    EXPECT_EQ(opener().opened, std::vector<std::string>{FeedbackLinks::tipURL});
}

TEST_F(FeedbackViewTest, ARefusalShowsTheServersReason) {
    testing::LoopbackHttpServer server(422, R"({"error":"Message too short"})");
    open(server.url("/feedback"));
    type("x");
    sendAndWait("Send");
    EXPECT_EQ(banner(), "Message too short");
    EXPECT_NE(button("Retry"), nullptr);
    // A refusal is an answer, so nothing is queued, unlike a server that cannot be reached.
    EXPECT_FALSE(fs::exists(outbox()));
}

// The retry reuses the queued entry's id, so the outbox keeps one copy and
// the endpoint gets that id when it is back.
TEST_F(FeedbackViewTest, QueuedReportsAreRetriedUnderTheirFirstId) {
    // The server is started only to learn a free port and is gone at the end of the block, so
    // connections to that port are refused.
    int port = 0;
    {
        const testing::LoopbackHttpServer gone(200, "");
        port = gone.port();
    }
    open("http://127.0.0.1:" + std::to_string(port) + "/feedback");
    type("Lid closed, Mac slept");
    sendAndWait("Send");
    EXPECT_EQ(banner(), "Couldn’t reach the server. Saved on this Mac and we’ll try again next launch.");
    const std::vector<FeedbackEntry> first = queued();
    ASSERT_EQ(first.size(), 1U);
    // The port is still dead, so this retry fails too and must not add a second entry.
    sendAndWait("Retry");
    const std::vector<FeedbackEntry> second = queued();
    ASSERT_EQ(second.size(), 1U) << "one copy waits";
    EXPECT_EQ(second[0].id, first[0].id);

    // Takes the same port again, because the open sheet keeps the endpoint it was given.
    const testing::LoopbackHttpServer back(200, "{}", port);
    sendAndWait("Retry");
    EXPECT_TRUE(shows("Thanks — sent."));
    ASSERT_EQ(back.requests().size(), 1U);
    EXPECT_EQ(decodeFeedbackEntry(back.requests()[0].body).id, first[0].id);
    // Once the last entry is delivered the file itself is gone, not left behind as an empty list.
    EXPECT_FALSE(fs::exists(outbox()));
}

// The footer's banner takes its height from the form; the counter under
// the message, which the user was just looking at, stays whole in view.
TEST_F(FeedbackViewTest, AQueuedSendLeavesTheCounterInViewInBothLanguages) {
    int port = 0;
    {
        const testing::LoopbackHttpServer gone(200, "");
        port = gone.port();
    }
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::chinese}) {
        QTranslator translator;
        // Installed before the sheet is built, so that texts set during construction are
        // translated as well.
        if (loadTranslation(translator, language)) QCoreApplication::installTranslator(&translator);
        open("http://127.0.0.1:" + std::to_string(port) + "/feedback");
        type("Lid closed at noon, the Mac slept.");
        sendAndWait(language == AppLanguage::chinese ? "发送" : "Send");
        ASSERT_FALSE(banner().isEmpty());
        const QLabel* counter = nullptr;
        for (const QLabel* label : sheet->findChildren<QLabel*>()) {
            // The message has 34 characters, and the counter reads the same in both languages, so
            // its text can serve to find it.
            if (label->text() == "34/2000") counter = label;
        }
        ASSERT_NE(counter, nullptr);
        const QWidget* viewport = sheet->findChild<QScrollArea*>()->viewport();
        // Maps the counter into the viewport's coordinates, where scrolling is already accounted
        // for. The whole rectangle must lie inside, so a counter cut off at one edge fails.
        const QRect shown(counter->mapTo(viewport, QPoint()), counter->size());
        EXPECT_TRUE(viewport->rect().contains(shown))
            << "counter at " << shown.top() << ".." << shown.bottom() << " in a view " << viewport->height() << " high";
        QCoreApplication::removeTranslator(&translator);
        sheet.reset();
    }
}

TEST_F(FeedbackViewTest, AReportThatCouldNotBeKeptSaysSo) {
    int port = 0;
    {
        const testing::LoopbackHttpServer gone(200, "");
        port = gone.port();
    }
    const fs::path blocked = configDir() / "blocked";
    // A path below a plain file cannot be created whatever rights the user has, which a folder
    // without write permission would not ensure for root.
    std::ofstream(blocked) << "a plain file where a folder should be";
    open("http://127.0.0.1:" + std::to_string(port) + "/feedback", blocked / "feedback-outbox.json");
    type("x");
    sendAndWait("Send");
    const QString shown = banner();
    EXPECT_TRUE(shown.startsWith("Couldn’t reach the server, and the report could not be saved on this Mac: "))
        << shown.toStdString();
    // The prefix above is 74 characters long, so more than 75 means that at least two characters
    // of error text follow it.
    EXPECT_GT(shown.size(), 75) << "with the error";
}

// The spinner is part of the button's label, 6 points before the text,
// and the button grows by as much while it turns.
TEST_F(FeedbackViewTest, TheSpinnerTurnsInsideTheButtonOnlyWithoutLowMotion) {
    testing::LoopbackHttpServer server(200, "{}");
    // Keyed by low motion: the button's width while sending, with the spinner and without it.
    std::map<bool, int> widths;
    for (const bool lowMotion : {false, true}) {
        open(server.url("/feedback"));
        KitEnvironment environment;
        environment.lowMotion = lowMotion;
        // Set before the send starts, so the button enters its sending state with the motion
        // setting already in place.
        setKitEnvironment(*sheet, environment);
        type("x");
        click("Send");
        auto* sending = dynamic_cast<KitButton*>(button("Sending…"));
        ASSERT_NE(sending, nullptr);
        const SendSpinner* spinner = all<SendSpinner>().front();
        // As a child of the button, the spinner has its geometry in the button's coordinates,
        // which the comparisons with rect() and textRect() below rely on.
        EXPECT_EQ(spinner->parentWidget(), sending);
        EXPECT_EQ(spinner->isVisible(), !lowMotion) << lowMotion;
        // Measured during the send, since the label and with it the width change once the answer
        // is in.
        widths[lowMotion] = sending->width();
        if (!lowMotion) {
            const QRectF text = sending->textRect();
            const QRect turning = spinner->geometry();
            EXPECT_TRUE(sending->rect().contains(turning));
            // Left plus width gives the true edge; QRect::right() would be one less. The tolerance
            // of 1 absorbs rounding to whole pixels.
            EXPECT_NEAR(text.left() - (turning.left() + turning.width()), 6, 1);
            EXPECT_NEAR(text.center().y(), QRectF(turning).center().y(), 1);
        }
        // Lets this send end before the next round replaces the sheet.
        ASSERT_TRUE(executor.runUntil([&] { return !sheet->form().sending(); }, 30s));
    }
    // The last sheet ran with low motion, so its spinner is hidden, yet it is still found and has
    // a width. A spinner 12 wide, for example, would have to make the buttons differ by 18.
    EXPECT_EQ(widths[false] - widths[true], all<SendSpinner>().front()->width() + 6);
}

TEST_F(FeedbackViewTest, ClosingWhileSendingLetsTheReportGoOut) {
    testing::LoopbackHttpServer server(200, "{}");
    open(server.url("/feedback"));
    type("Sent after the sheet closed");
    click("Send");
    // Destroys the view in the middle of the send; from here on only the executor carries the
    // report.
    sheet.reset();
    // Both parts are needed: the request shows that the report arrived, the absent outbox that no
    // copy is left waiting.
    ASSERT_TRUE(executor.runUntil([&] { return server.requests().size() == 1 && !fs::exists(outbox()); }, 30s));
    // Lets leftover work of the first send run out before another store opens on the same outbox.
    executor.runUntilIdle();

    open(server.url("/feedback"));
    EXPECT_TRUE(sheet->form().message().empty()) << "a fresh form";
    EXPECT_NE(button("Send"), nullptr);
}

} // namespace
} // namespace qvn
