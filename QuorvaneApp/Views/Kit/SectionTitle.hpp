#pragma once
// A small heading: the key translated first, then shown in capitals (the
// translation is not changed, only drawn upper-case), slate, with a little
// tracking.

#include "QuorvaneApp/State/UIText.hpp"

#include <QLabel>

namespace qvn {

class SectionTitle final : public QLabel {
public:
    explicit SectionTitle(const UIText& text, QWidget* parent = nullptr);
};

} // namespace qvn
