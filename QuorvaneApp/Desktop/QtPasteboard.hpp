#pragma once
// The general pasteboard over Qt's system clipboard. Images are handed on as
// PNG bytes; what Qt cannot decode counts as no image.

#include "QuorvaneApp/State/Files/Pasteboard.hpp"

namespace qvn {

class QtPasteboard final : public Pasteboard {
public:
    std::vector<std::string> fileURLPaths() const override;
    std::vector<std::string> imageObjects() const override;
    std::optional<std::string> imageData() const override;
    std::optional<std::string> plainText() const override;
    bool replaceWithPlainText(const std::string& text) override;
};

} // namespace qvn
