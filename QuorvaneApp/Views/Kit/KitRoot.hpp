#pragma once
// The kit's environment in a widget tree: a root (the dashboard, the
// popover, a snapshot) sets it for everything below; a widget reads the
// nearest root above it, and a tree without one reads the defaults (low
// motion off). Setting it repaints the whole tree.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"

class QWidget;

namespace qvn {

void setKitEnvironment(QWidget& root, const KitEnvironment& environment);
KitEnvironment kitEnvironment(const QWidget& widget);

} // namespace qvn
