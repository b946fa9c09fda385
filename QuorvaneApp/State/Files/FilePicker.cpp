/*
 * Turns a pick into a request for the virtual choose, then standardizes the answer and drops
 * duplicates, so a picker form only supplies raw paths. The scripted form records the request and
 * answers from its stored list.
 */
#include "QuorvaneApp/State/Files/FilePicker.hpp"

#include "QVNCore/Support/StandardizedPath.hpp"

#include <utility>

namespace qvn {

Task<std::vector<std::string>> FilePicker::pickFiles(bool multiple, bool directories, std::string prompt) {
    // Named first: GCC 12 mishandles a braced temporary inside co_await.
    FilePickRequest request{multiple, directories, std::move(prompt)};
    Task<std::vector<std::string>> choosing = choose(std::move(request));
    const std::vector<std::string> chosen = co_await std::move(choosing);
    co_return standardizedUniquePaths(chosen);
}

Task<std::vector<std::string>> ScriptedFilePicker::choose(FilePickRequest request) {
    requests.push_back(std::move(request));
    co_return answer;
}

} // namespace qvn
