/*
 * Keeps a domain's settings as one JSON object in a file under the home folder. Reads and changes
 * load the file afresh on each call, and a change writes the whole object back, so the other keys
 * carry over.
 */
#include "platform/UserDefaults.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/HomeFolder.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

namespace qvn::platform {
namespace {

nlohmann::json readObject(const std::filesystem::path& file) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) return nlohmann::json::object();
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return nlohmann::json::object();
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // With exceptions off, broken JSON parses to a discarded value, which is not an object and so
    // reads as empty.
    nlohmann::json object = nlohmann::json::parse(bytes, nullptr, false);
    return object.is_object() ? object : nlohmann::json::object();
}

void writeObject(const std::filesystem::path& file, const nlohmann::json& object) {
    std::filesystem::create_directories(file.parent_path());
    writeFileAtomically(file, object.dump(2) + "\n");
}

} // namespace

UserDefaults UserDefaults::forDomain(std::string_view domain) {
    return UserDefaults(homeFolder() / "Library" / "Preferences" / (std::string(domain) + ".json"));
}

std::optional<std::vector<std::string>> UserDefaults::stringList(const std::string& key) const {
    const nlohmann::json object = readObject(file_);
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const nlohmann::json& element : *found) {
        // One element of another type voids the whole list: ["a", 1] gives nullopt, not {"a"}. An
        // empty array still gives an empty list, distinct from a missing key.
        if (!element.is_string()) return std::nullopt;
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

void UserDefaults::setStringList(const std::string& key, const std::vector<std::string>& value) {
    nlohmann::json object = readObject(file_);
    object[key] = value;
    writeObject(file_, object);
}

void UserDefaults::remove(const std::string& key) {
    nlohmann::json object = readObject(file_);
    // Removing an absent key writes nothing, so it never creates the file.
    if (object.erase(key) == 0) return;
    writeObject(file_, object);
}

} // namespace qvn::platform
