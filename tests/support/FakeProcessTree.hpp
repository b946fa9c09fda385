#pragma once
// A process tree that the test sets up: each root with its descendants.

#include "QVNCore/Process/ProcessTree.hpp"

#include <map>
#include <set>

namespace qvn::testing {

class FakeProcessTree final : public ProcessTreeReading {
public:
    std::unordered_set<pid_t> descendants(pid_t root) const override {
        const auto found = trees.find(root);
        if (found == trees.end()) return {root};
        return {found->second.begin(), found->second.end()};
    }
    std::map<pid_t, std::set<pid_t>> trees; // root -> root and descendants
};

} // namespace qvn::testing
