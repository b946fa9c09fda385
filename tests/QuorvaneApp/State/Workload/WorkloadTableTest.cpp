// The Workload table's columns, cells, tags, captions and context menus.

#include "QuorvaneApp/State/Workload/WorkloadTable.hpp"

#include "WorkloadTabFixtures.hpp"

#include <gtest/gtest.h>

namespace qvn::WorkloadTab {
namespace {

using fixtures::agentRow;
using fixtures::agentSession;
using fixtures::appRow;

// Flattens a menu so that one comparison checks its entries and their order. Dividers become "--",
// and titles keep unfilled placeholders such as "%1".
std::vector<std::string> titles(const std::vector<MenuItem>& items) {
    std::vector<std::string> result;
    for (const MenuItem& item : items) result.push_back(item.kind == MenuItem::Kind::divider ? "--" : item.title.text);
    return result;
}

TEST(WorkloadTabTable, ColumnsByWidth) {
    // Each breakpoint is probed at the width itself and half a unit below: 499.5 still gives 58
    // and 40, while 500 gives 74 and 50, so the lower bounds are inclusive.
    const struct {
        double width;
        ColumnLayout layout;
    } cases[] = {
        {0, {false, 58, 40, false, 92, 98}},     {499.5, {false, 58, 40, false, 92, 98}},
        {500, {false, 74, 50, false, 92, 124}},  {599.5, {false, 74, 50, false, 92, 124}},
        {600, {false, 74, 50, false, 226, 124}}, {619.5, {false, 74, 50, false, 226, 124}},
        {620, {false, 74, 50, true, 226, 124}},  {959.5, {false, 74, 50, true, 226, 124}},
        {960, {true, 74, 50, true, 226, 124}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(columnLayout(c.width, c.width >= 960), c.layout) << c.width;
    }

    std::vector<std::string> header;
    for (const HeaderColumn& column : headerColumns(columnLayout(960, true))) header.push_back(column.title.text);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(header, (std::vector<std::string>{"App", "Project", "Source", "Memory", "CPU", "Procs", "Core", ""}));
    // The narrowest layout keeps five of the eight headers.
    EXPECT_EQ(headerColumns(columnLayout(0, false)).size(), 5u);
}

TEST(WorkloadTabTable, EmptyTextAndFigureCells) {
    Inputs inputs;
    EXPECT_EQ(emptyText(inputs), uiKey("Sampling…"));
    // An engaged but empty snapshot counts as a sample taken, so the text moves on from waiting to
    // finding no match.
    inputs.memory = SampleSnapshot{};
    EXPECT_EQ(emptyText(inputs), uiKey("No apps match."));

    Row row = appRow("Mail", "com.example.mail");
    row.memMB = 2048;
    row.memPercent = 12.25;
    row.cpu = 50.0;
    // 2048 MB divided by 1024 gives "2.0 GB". 12.25 is exact in binary and so a true tie at one
    // decimal; the expected text is the even neighbour, 12.2.
    EXPECT_EQ(memoryCell(row), (FigureCell{"2.0 GB", "12.2%", {palette::cream}}));
    EXPECT_EQ(cpuCell(row), (FigureCell{"50.0%", std::nullopt, {palette::orange}}));
    // Orange includes 50.0 itself; 49.9 is still cream.
    row.cpu = 49.9;
    EXPECT_EQ(cpuCell(row).colour.colour, palette::cream);
    EXPECT_EQ(procsCell(row).text, "2");
    EXPECT_EQ(projectCell(row), (FigureCell{"\u2014", std::nullopt, {palette::slate, 0.5}}));

    // memMB stays at 2048 here, yet without a percentage the whole memory cell falls back to the
    // dash. This dash is plain slate, unlike the project cell's, which carries 0.5.
    row.memPercent.reset();
    row.cpu.reset();
    row.processCount.reset();
    for (const FigureCell& cell : {memoryCell(row), cpuCell(row), procsCell(row)}) {
        EXPECT_EQ(cell, (FigureCell{"\u2014", std::nullopt, {palette::slate}}));
    }
    const Row agent = agentRow(agentSession("1:1", AgentHarness::codex, "/w/shop"));
    EXPECT_EQ(sourceCell(agent), (FigureCell{"Terminal", std::nullopt, {palette::slate}}));
}

TEST(WorkloadTabTable, NameTagsInOrder) {
    Inputs inputs;
    Row row = appRow("tool", "x");
    // Sets the condition of every tag this row can show at once, so the comparison fixes their
    // order as well as their texts.
    row.kind = "bin";
    row.frozen = true;
    row.partial = true;
    row.running = false;
    std::vector<std::string> texts;
    for (const NameTag& tag : nameTags(row, inputs)) texts.push_back(tag.text.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"bin", "not running", "FROZEN", "partial stop"}));

    const AgentSession session = agentSession("1:1", AgentHarness::claude, "/w/shop");
    const Row agent = agentRow(session);
    EXPECT_EQ(nameTags(agent, inputs).size(), 1u) << "no session row: no pill";
    // A session with no declaration is shown as Running; the pill appears only once the rules
    // state holds the row's session.
    inputs.agentRulesState.sessions = {{session, std::nullopt, std::nullopt}};
    auto tags = nameTags(agent, inputs);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[1], (NameTag{NameTag::Kind::taskState, uiKey("Running"), palette::teal}));

    AgentIntent intent;
    intent.state = AgentTaskState::waitingResource;
    // The lease adds a tag of its own after the task state and does not replace it.
    intent.wakeLease = true;
    inputs.agentRulesState.sessions[0].declaration = intent;
    tags = nameTags(agent, inputs);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[1].text, uiKey("Waiting for local work"));
    EXPECT_EQ(tags[2].kind, NameTag::Kind::wakeLease);
}

TEST(WorkloadTabTable, Captions) {
    AgentSession session = agentSession("1:1", AgentHarness::codex, "/w/shop");
    Row agent = agentRow(session);
    EXPECT_EQ(caption(agent, true), "pid 4711 \u00B7 2 procs");
    EXPECT_EQ(caption(agent, false), "shop \u00B7 via Terminal");
    // An empty project and a missing source each have their own fallback text.
    agent.project = "";
    agent.source.reset();
    EXPECT_EQ(caption(agent, false), "no project \u00B7 via launchd");

    EXPECT_EQ(caption(appRow("Mail", "com.example.mail"), false), "com.example.mail");
    Row binary = appRow("tool", "");
    binary.bundleId.reset();
    binary.kind = "bin";
    // For a "bin" row without a bundle id the caption comes from the origin: first the step it
    // came through, then the origin's name. The same row as an "app" gets no caption.
    binary.origins = {{"Terminal", "app", {"zsh"}, 1, {}}};
    EXPECT_EQ(caption(binary, false), "via zsh \u00B7 Terminal");
    binary.kind = "app";
    EXPECT_EQ(caption(binary, false), "");
}

TEST(WorkloadTabTable, FrozenFlagAndContextMenus) {
    Row partial = appRow("Mail", "com.example.mail");
    partial.partial = true;
    EXPECT_EQ(titles(rowContextMenu(partial, {})), (std::vector<std::string>{"Finish freeze", "Unfreeze", "Kill…"}));
    // Freezing carries the row's whole sample, while unfreezing needs only the name.
    EXPECT_EQ(rowContextMenu(partial, {})[0].action, WorkloadAction{Act::AskFreeze{*partial.sample}});
    EXPECT_EQ(rowContextMenu(partial, {})[1].action, WorkloadAction{Act::Unfreeze{"Mail"}});

    Row frozen = appRow("Mail", "com.example.mail");
    frozen.frozen = true;
    EXPECT_EQ(titles(rowContextMenu(frozen, {})), (std::vector<std::string>{"Unfreeze", "Kill…"}));

    Row byName = appRow("Mail", "com.example.mail");
    EXPECT_TRUE(frozenFlag(byName, {"Mail"}));
    EXPECT_FALSE(frozenFlag(byName, {"Notes"}));
    // The row's own frozen flag is unset, so the menu offers no Unfreeze even though frozenFlag
    // says yes for a listed name.
    EXPECT_EQ(titles(rowContextMenu(byName, {})), std::vector<std::string>{"Kill…"}) << "frozen only by name";

    Row ruled = appRow("Notes", "com.example.notes");
    ruled.running = false;
    // With no process and no sample there is nothing to act on: the menu is empty, and a listed
    // name does not make the row frozen.
    ruled.sample.reset();
    EXPECT_TRUE(rowContextMenu(ruled, {}).empty());
    EXPECT_FALSE(frozenFlag(ruled, {"Notes"}));

    Row agent = agentRow(agentSession("1:1", AgentHarness::codex, "/w/shop"));
    agent.frozen = true;
    const auto menu = rowContextMenu(agent, {});
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"Unfreeze", "Kill…", "--", "Agent rule scope", "Current: %1"}));
    // An agent is thawed by its process ids, with the label passed along beside them.
    EXPECT_EQ(menu[0].action, WorkloadAction{(Act::Thaw{{4711, 4712}, "Codex \u00B7 shop"})});
}

} // namespace
} // namespace qvn::WorkloadTab
