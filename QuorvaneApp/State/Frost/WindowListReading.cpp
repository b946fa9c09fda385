#include "QuorvaneApp/State/Frost/WindowListReading.hpp"

namespace qvn {

WindowList readWindowList(const WindowListReading& reader, std::uint32_t options) {
    const std::optional<platform::PropertyList> list = reader.copyWindowInfo(options);
    const auto* array = list ? list->as<platform::PropertyList::Array>() : nullptr;
    if (array == nullptr) return {};
    WindowList windows;
    for (const platform::PropertyList& entry : *array) {
        const auto* dictionary = entry.as<platform::PropertyList::Dictionary>();
        if (dictionary == nullptr) return {};
        windows.push_back(*dictionary);
    }
    return windows;
}

} // namespace qvn
