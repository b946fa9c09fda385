#pragma once
// A panel around one content view: padding 14, then the full width offered
// with the content at the leading edge, on glass of radius 12 tinted with
// Palette.panel.

#include "QuorvaneApp/Views/Kit/GlassPanelFrame.hpp"

namespace qvn {

class Card final : public GlassPanelFrame {
public:
    explicit Card(QWidget* content, QWidget* parent = nullptr);
};

} // namespace qvn
