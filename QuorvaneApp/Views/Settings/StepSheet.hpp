#pragma once
// The frame the setup and the tour share, always dark: a header (a symbol
// tile, the title over the subtitle, the step dots and "Skip"), a rule,
// the body the sheet fills, and a footer on the surface colour ("Back"
// from the second step on, then the primary button, which Return and
// Enter press). The sheet wires the buttons to its model.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/Settings/StepSequence.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QuorvaneApp/Views/Kit/KitAnimation.hpp"

#include <QWidget>

#include <string_view>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace qvn {

class KitButton;

// An amber symbol centred on a rounded square of amber.
class SymbolTile final : public QWidget {
public:
    SymbolTile(std::string_view symbol, int side, int symbolPoints, double cornerRadius, double fillOpacity,
               QWidget* parent = nullptr);
    void setSymbol(std::string_view symbol);
    std::string_view symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string_view symbol_;
    int symbolPoints_;
    double cornerRadius_;
    double fillOpacity_;
};

// One capsule per step, 6 high and 5 apart: the current one 18 wide in
// amber, the others 6 wide in the border colour. Animated, the widths
// ease out to their new values, unless low motion is on.
class StepDots final : public QWidget {
public:
    StepDots(std::size_t count, QWidget* parent = nullptr);
    void setDots(const std::vector<bool>& dots, bool animated);
    bool animating() const;
    // The width each dot is drawn with now.
    std::vector<double> widths() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<bool> dots_;
    std::vector<double> from_;
    double progress_ = 1;
    KitAnimation animation_;
};

struct StepSheetLook {
    std::string_view symbol;
    int symbolPoints = 19;
    UIText title;
    UIText subtitle;
    QSize size;
};

class StepSheet final : public QWidget {
public:
    StepSheet(const StepSheetLook& look, std::size_t steps, QWidget* parent = nullptr);

    // What lies between the rule and the footer.
    QVBoxLayout& body() const { return *body_; }
    // The dots, "Back" and the primary button's label for the step shown.
    void showStep(const StepSequence& steps, const UIText& primary, bool animated);

    QAbstractButton& skip() const { return *skip_; }
    KitButton& back() const { return *back_; }
    KitButton& primary() const { return *primary_; }
    StepDots& dots() const { return *dots_; }

private:
    QWidget* header(const StepSheetLook& look, std::size_t steps);
    QWidget* footer();

    StepDots* dots_ = nullptr;
    QAbstractButton* skip_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    KitButton* back_ = nullptr;
    KitButton* primary_ = nullptr;
};

// A label of plain text in the rounded design, wrapping when asked.
QLabel* sheetLabel(const QString& text, double points, int weight, Srgb colour, bool wraps = false,
                   QWidget* parent = nullptr);
// A 1-point line in the border colour across the width offered.
QWidget* sheetRule(QWidget* parent = nullptr);
// The same for a key, translated, or a verbatim text.
QLabel* sheetLabel(const UIText& text, double points, int weight, Srgb colour, bool wraps = false);

} // namespace qvn
