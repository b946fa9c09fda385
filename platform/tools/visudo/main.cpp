// The visudo of the platform root, for checking a file only ("-cf FILE" or
// "-c -f FILE"): every line that is neither blank nor a comment must be a
// rule the sudo of the root understands.

#include "platform/SudoersRules.hpp"

#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr const char* kUsage = "usage: visudo -c -f file";

std::optional<std::string> checkedFile(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 3 && first == "-cf") return argv[2];
    if (argc == 4 && first == "-c" && std::string(argv[2]) == "-f") return argv[3];
    return std::nullopt;
}

bool isBlankOrComment(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

} // namespace

int main(int argc, char** argv) {
    const auto file = checkedFile(argc, argv);
    if (!file) {
        std::cerr << kUsage << '\n';
        return 1;
    }
    std::ifstream stream(*file, std::ios::binary);
    if (!stream) {
        std::cerr << "visudo: unable to open " << *file << '\n';
        return 1;
    }
    std::string line;
    for (int number = 1; std::getline(stream, line); ++number) {
        if (isBlankOrComment(line) || qvn::platform::parseSudoersLine(line)) continue;
        std::cerr << *file << ":" << number << ": syntax error\n";
        return 1;
    }
    std::cout << *file << ": parsed OK\n";
    return 0;
}
