#pragma once
// A HelperCommandRunning for the installer's tests: records every command
// line as one text ("/bin/launchctl bootout gui/501/com.qvn.helper.v2") and
// answers from a script of results keyed by the start of the line; lines
// without a scripted result succeed with no output.

#include "QVNCore/KeepAwake/HelperCommandRunning.hpp"

#include <map>
#include <string>
#include <vector>

namespace qvn::testing {

class RecordingCommandRunner final : public HelperCommandRunning {
public:
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) override {
        std::string line = executable;
        for (const auto& argument : arguments) line += ' ' + argument;
        lines_.push_back(line);
        arguments_.push_back(arguments);
        for (const auto& [start, result] : answers_) {
            if (line.starts_with(start)) return result;
        }
        return {0, ""};
    }

    // Starts are tried from the greatest, so a longer one goes before its
    // own prefix.
    void answer(const std::string& lineStart, CommandResult result) { answers_[lineStart] = std::move(result); }

    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<std::vector<std::string>>& arguments() const { return arguments_; }

private:
    std::map<std::string, CommandResult, std::greater<>> answers_;
    std::vector<std::string> lines_;
    std::vector<std::vector<std::string>> arguments_;
};

} // namespace qvn::testing
