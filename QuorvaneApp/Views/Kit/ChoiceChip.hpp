#pragma once
// A chip: its text on the choice background, semibold dark brown when
// selected and slate otherwise, the whole capsule clickable. Item delegates
// paint the same chip with paintChoiceChip.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"

#include <QAbstractButton>

class QPainter;

namespace qvn {

// The environment comes from the widget the painter draws on; dense lists
// pass a smaller text size.
void paintChoiceChip(QPainter& painter, const QRectF& rect, const QString& text, bool selected, bool hovered,
                     double points = 10);
// The same into a picture, in the environment of the widget it will show in.
void paintChoiceChip(QPainter& painter, const QRectF& rect, const QString& text, bool selected, bool hovered,
                     const KitEnvironment& environment, double points = 10);
QSize choiceChipSize(const QString& text, bool selected);

class ChoiceChip final : public QAbstractButton {
public:
    ChoiceChip(const QString& text, bool selected, QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool selected_;
};

} // namespace qvn
