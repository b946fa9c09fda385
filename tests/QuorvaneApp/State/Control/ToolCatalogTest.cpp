// The tool catalog against the dispatch table it describes, and the shape
// agent bridges rely on, read over the socket.

#include "ControlFixture.hpp"

#include "QuorvaneApp/State/Control/ControlCommands.hpp"
#include "QuorvaneApp/State/Control/ToolCatalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

class ToolCatalogTest : public testing::ControlFixture {
protected:
    // A set, so that comparing with == catches a missing key and an extra one alike.
    static std::set<std::string> keysOf(const json& object) {
        std::set<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.insert(key);
        return keys;
    }

    // One of the four property forms: open, plain, enumeration, list of
    // strings.
    static bool isPropertySchema(const json& schema) {
        if (schema == json::object()) return true;
        const json& type = schema.value("type", json());
        // A plain type has no other key; a "string" with, say, a description falls through both
        // key checks and fails the last comparison.
        if (keysOf(schema) == std::set<std::string>{"type"}) {
            return type == "string" || type == "number" || type == "boolean";
        }
        if (keysOf(schema) == std::set<std::string>{"type", "enum"}) {
            const json& values = schema["enum"];
            // all_of is true for an empty array, hence the separate check for one.
            return type == "string" && values.is_array() && !values.empty() &&
                   std::all_of(values.begin(), values.end(), [](const json& value) { return value.is_string(); });
        }
        return schema == json{{"type", "array"}, {"items", {{"type", "string"}}}};
    }

    // Asks for the catalog anew and gives null when no tool has the command. Indexing that null
    // yields null again, so a wrong name fails the caller's comparison rather than ending the test
    // run.
    json toolFor(const std::string& command) {
        for (const json& tool : result("capabilities")) {
            if (tool["command"] == command) return tool;
        }
        return nullptr;
    }
};

// Besides the catalog itself, only app.reopen has no tool: a start of the
// app asks it of the running one, and a bridge has ui.open.
TEST_F(ToolCatalogTest, EveryOtherCommandHasExactlyOneTool) {
    // app.quit is added by hand because the table from controlCommands has no row for it. Both
    // lists are vectors, so a command described twice fails the comparison.
    std::vector<std::string> answered{"app.quit"};
    for (const auto& [command, row] : controlCommands(state().shared_from_this())) {
        if (command != "capabilities" && command != "app.reopen") answered.push_back(command);
    }
    std::vector<std::string> described;
    const json catalog = result("capabilities");
    for (const json& tool : catalog) described.push_back(tool["command"]);
    std::sort(answered.begin(), answered.end());
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, answered);
    // An assertion, since front and back need a catalog that is not empty. Those two also check
    // the order, which the sorting above hides.
    ASSERT_EQ(catalog.size(), 41U);
    EXPECT_EQ(catalog.front()["name"], "qvn_app_status");
    EXPECT_EQ(catalog.back()["name"], "qvn_quit");
}

// The arguments a command checks before its confirmation are filled in, so
// that the confirmation is what refuses it.
TEST_F(ToolCatalogTest, EveryDestructiveToolRefusesWithoutConfirmation) {
    // A boolean confirm with a valid mode still leaves nuclear.run unconfirmed, as it wants the
    // mode's name there. Commands not listed are sent an empty object.
    const json filledIn = {
        {"focus.set_app_mode", {{"bundle_id", "com.example.Game"}, {"mode", "Vault"}}},
        {"nuclear.run", {{"mode", "shutdown"}, {"confirm", true}}},
    };
    int destructive = 0;
    for (const json& tool : result("capabilities")) {
        if (!tool["destructive"].get<bool>()) continue;
        ++destructive;
        const std::string command = tool["command"];
        const json args = filledIn.value(command, json::object());
        EXPECT_EQ(error(command, args)["code"], "confirmation") << command;
    }
    // The count catches a tool that lost its destructive mark, which the loop would otherwise skip
    // without a word.
    EXPECT_EQ(destructive, 7);
    EXPECT_EQ(quitRequests, 0);
}

TEST_F(ToolCatalogTest, DescriptorsKeepTheShapeBridgesRead) {
    const std::set<std::string> descriptorKeys{"name", "command", "description", "inputSchema", "destructive"};
    for (const json& tool : result("capabilities")) {
        SCOPED_TRACE(tool.dump());
        EXPECT_EQ(keysOf(tool), descriptorKeys);
        EXPECT_TRUE(tool["name"].get<std::string>().starts_with("qvn_"));
        EXPECT_FALSE(tool["description"].get<std::string>().empty());
        const json& schema = tool["inputSchema"];
        EXPECT_EQ(keysOf(schema), (std::set<std::string>{"type", "properties", "required"}));
        EXPECT_EQ(schema["type"], "object");
        // Empty even where the command insists on an argument, such as nuclear.run with its mode:
        // a bridge learns of that from the command's own bad_request.
        EXPECT_EQ(schema["required"], json::array());
        ASSERT_TRUE(schema["properties"].is_object());
        for (const auto& [argument, property] : schema["properties"].items()) {
            EXPECT_TRUE(isPropertySchema(property)) << argument;
        }
        if (tool["destructive"].get<bool>()) {
            // nuclear.run is confirmed by the text of its mode, the others by true. A destructive
            // tool without confirm gives null here and fails.
            const json expected = tool["command"] == "nuclear.run" ? json{{"type", "string"}} : json{{"type", "boolean"}};
            EXPECT_EQ(schema["properties"].value("confirm", json()), expected);
        }
    }
    EXPECT_EQ(toolFor("focus.set_grace")["description"], "Set the grace window in minutes (1\u201360).");
    EXPECT_EQ(toolFor("config.set")["inputSchema"]["properties"]["value"], json::object());
    EXPECT_EQ(toolFor("focus.status")["inputSchema"]["properties"], json::object());
}

TEST_F(ToolCatalogTest, EveryRequestAnswersTheSameCatalog) {
    const json first = result("capabilities");
    EXPECT_EQ(result("capabilities", {{"verbose", true}}), first);
    // Equal to the list built in the process, so nothing is lost or altered on the way over the
    // socket.
    EXPECT_EQ(first, toolCatalog());
}

} // namespace
} // namespace qvn
