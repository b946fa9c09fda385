#include "QuorvaneApp/State/Frost/WindowListReading.hpp"

#include <utility>
#include <variant>

namespace qvn {

// The dictionaries are moved out of the copy the reader handed over: a
// list is read after every restack.
WindowList readWindowList(const WindowListReading& reader, std::uint32_t options) {
    std::optional<platform::PropertyList> list = reader.copyWindowInfo(options);
    auto* array = list ? std::get_if<platform::PropertyList::Array>(&list->value) : nullptr;
    if (array == nullptr) return {};
    WindowList windows;
    windows.reserve(array->size());
    for (platform::PropertyList& entry : *array) {
        auto* dictionary = std::get_if<platform::PropertyList::Dictionary>(&entry.value);
        if (dictionary == nullptr) return {};
        windows.push_back(std::move(*dictionary));
    }
    return windows;
}

} // namespace qvn
