#pragma once
// How a banner reads: a confirmation, a resume that did not complete, or a
// failure the user must act on.

namespace qvn {

enum class Tone { info, warning, error };

} // namespace qvn
