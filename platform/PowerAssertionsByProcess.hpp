#pragma once
// The power manager's view of the assertions by owner, read from the shared
// assertion registry (PowerAssertions.hpp).
//
// The answer is a dictionary whose keys, like those of the power manager's
// own, need not be text: here every key is the owner's pid as an integer.
// Keys and values are property-list values; the pairs come in ascending pid
// order. Each value is an array with one dictionary per assertion:
//   "AssertType"      text     the assertion type
//   "AssertName"      text     the name its owner gave
//   "AssertPID"       integer  the owner's pid
//   "AssertStartWhen" date     when it was created
//   "Process Name"    text     the owner's command name, when it can be read

#include "platform/PowerAssertions.hpp"
#include "platform/PropertyList.hpp"

#include <utility>
#include <vector>

namespace qvn::platform {

using PropertyListPairs = std::vector<std::pair<PropertyList, PropertyList>>;

// Replaces `*assertionsByPID`. Never fails here: a registry that cannot be
// read lists no assertions, which is an empty dictionary.
IOReturn IOPMCopyAssertionsByProcess(PropertyListPairs* assertionsByPID);

} // namespace qvn::platform
