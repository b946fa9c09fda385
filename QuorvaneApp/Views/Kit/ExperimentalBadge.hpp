#pragma once
// The "EXPERIMENTAL" mark beside a title or a switch's label, in orange
// bold: as a tag (8 pt on an orange ground with rounded corners) beside the
// Backpack Mode titles, or plain (7 pt, no ground) beside a switch's label.

class QLabel;

namespace qvn {

enum class ExperimentalBadge { tag, plain };

QLabel* experimentalBadge(ExperimentalBadge form);

} // namespace qvn
