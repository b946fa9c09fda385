#pragma once
// The app's colours: a dark navy surface, cream text, teal, amber and orange
// accents, as opaque sRGB values. Views apply other opacities themselves;
// a colour at an opacity travels as a Paint.

#include <cstdint>

namespace qvn {

struct Srgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Srgb&) const = default;
};

// A colour at an opacity from 0 to 1.
struct Paint {
    Srgb colour;
    double opacity = 1.0;

    bool operator==(const Paint&) const = default;
};

namespace palette {

inline constexpr Srgb background{13, 27, 42};
inline constexpr Srgb surface{19, 35, 58};
inline constexpr Srgb panel{22, 34, 54};
inline constexpr Srgb border{30, 48, 80};
inline constexpr Srgb cream{245, 238, 218};
inline constexpr Srgb slate{138, 154, 176};
inline constexpr Srgb teal{58, 138, 138};
inline constexpr Srgb amber{240, 192, 74};
inline constexpr Srgb orange{232, 147, 90};

// Not palette entries, but fixed where they are used: the error tone and
// dark label text on amber.
inline constexpr Srgb errorRed{224, 108, 90};
inline constexpr Srgb inkOnAmber{26, 18, 6};

inline constexpr Srgb white{255, 255, 255};
inline constexpr Srgb black{0, 0, 0};

} // namespace palette
} // namespace qvn
