#pragma once
// The capsule behind a selectable button or chip: the accent when selected,
// a quiet white-to-surface capsule otherwise.

#include "QuorvaneApp/Views/Kit/GlassPieceWidget.hpp"

namespace qvn {

class LiquidChoiceBackground final : public GlassPieceWidget {
public:
    explicit LiquidChoiceBackground(bool selected, QWidget* parent = nullptr);

    void setSelected(bool selected);

protected:
    GlassRecipe recipe(const KitEnvironment& environment) const override;

private:
    bool selected_;
};

} // namespace qvn
