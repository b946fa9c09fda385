#pragma once
// A rectangle of floating-point points with the rules window geometry relies
// on: a negative width or height extends the rectangle the other way from
// its origin, and two rectangles are equal when they cover the same area.

#include <optional>

namespace qvn {

struct RectSize {
    double width = 0;
    double height = 0;
    bool operator==(const RectSize&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // The same area with a non-negative width and height.
    Rect standardized() const;
    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;
    double midX() const;
    bool isEmpty() const { return width == 0 || height == 0; }

    friend bool operator==(const Rect& a, const Rect& b);
};

// The common area of both, standardized; nothing when they do not meet. Two
// rectangles that only touch meet in an empty rectangle.
std::optional<Rect> intersection(const Rect& a, const Rect& b);

} // namespace qvn
