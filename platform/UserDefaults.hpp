#pragma once
// An application's user defaults: a JSON object of keys in
// Library/Preferences/<domain>.json under the home folder, where macOS keeps
// its property list. Only lists of texts are stored so far (the language
// order "AppleLanguages"). Each call reads the file afresh; a change writes
// it whole and atomically, keeping every other key.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::platform {

class UserDefaults {
public:
    explicit UserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

    // The defaults of the application with bundle identifier `domain`, in
    // the current home folder.
    static UserDefaults forDomain(std::string_view domain);

    const std::filesystem::path& file() const { return file_; }

    // Nothing when the key is absent or holds something other than a list of
    // texts; a file that is missing or not a JSON object reads as empty.
    std::optional<std::vector<std::string>> stringList(const std::string& key) const;
    // Throws std::system_error when the file cannot be written.
    void setStringList(const std::string& key, const std::vector<std::string>& value);
    // Leaves the file untouched when the key is absent.
    void remove(const std::string& key);

private:
    std::filesystem::path file_;
};

} // namespace qvn::platform
