/*
 * Takes a caption's size and padding from `compact`, its weight and colour from `selected`.
 */
#include "QuorvaneApp/State/Kit/SegmentedLook.hpp"

namespace qvn {

SegmentCaptionLook segmentCaptionLook(bool compact, bool selected) {
    return {compact ? 9.0 : 10.0, selected ? 600 : 500,
            selected ? Paint{palette::inkOnAmber, 1.0} : Paint{palette::cream, 0.78}, compact ? 4 : 5};
}

} // namespace qvn
