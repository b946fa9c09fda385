#pragma once
// The general pasteboard as the file-path hand-off reads and writes it. The
// shell's form works on the system clipboard; the memory form here holds one
// inside the process, for tests and for runs without a display. Main
// executor only.

#include <optional>
#include <string>
#include <vector>

namespace qvn {

class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // The local paths of the file URLs on it, as written; other URLs are
    // left out.
    virtual std::vector<std::string> fileURLPaths() const = 0;
    // Each image object on it as PNG bytes; none at all when any object on
    // it is not an image.
    virtual std::vector<std::string> imageObjects() const = 0;
    // Its PNG data, or when it has none its TIFF data, as PNG bytes; nothing
    // when it has neither or the one it has is no image.
    virtual std::optional<std::string> imageData() const = 0;
    virtual std::optional<std::string> plainText() const = 0;
    // Clears it and puts `text` on it as plain text; whether it took it.
    virtual bool replaceWithPlainText(const std::string& text) = 0;
};

class MemoryPasteboard final : public Pasteboard {
public:
    std::vector<std::string> fileURLPaths() const override { return files; }
    std::vector<std::string> imageObjects() const override { return images; }
    std::optional<std::string> imageData() const override { return data; }
    std::optional<std::string> plainText() const override { return text; }
    bool replaceWithPlainText(const std::string& replacement) override;

    std::vector<std::string> files;
    std::vector<std::string> images;
    std::optional<std::string> data;
    std::optional<std::string> text;
    // Off: every text is refused and the content stays.
    bool acceptsText = true;
    // Calls of replaceWithPlainText, taken or not.
    int replacements = 0;
};

} // namespace qvn
