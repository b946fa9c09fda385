/*
 * Builds a banner, moving the text in beside a random id.
 */
#include "QuorvaneApp/State/Banner.hpp"

#include <utility>

namespace qvn {

Banner Banner::make(std::string text, Tone tone) { return Banner{Uuid::random(), std::move(text), tone}; }

} // namespace qvn
