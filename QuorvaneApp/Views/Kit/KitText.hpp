#pragma once
// The plain pieces of text the views lay out: a label of plain text in one
// of the type designs, a label that stays on one line and cuts its end with
// an ellipsis, and the one-point divider line.

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"

#include <QLabel>

class QFrame;

namespace qvn {

// Never read as markup.
QLabel* kitLabel(const QString& text, FontDesign design, double points, int weight, Srgb colour, bool wraps = false,
                   QWidget* parent = nullptr);

// A kit label's text in another colour, as when its value changes tone.
void setTextColour(QLabel& label, Srgb colour);

// One line, however long its text: what does not fit ends in "…" (or has
// it in the middle). It asks for its whole text's width but takes any
// narrower one; text() stays whole.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(const QString& text, FontDesign design, double points, int weight, Srgb colour,
                QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as drawn at the present width.
    QString shownText() const;
    // Where the cut goes; at the end unless set.
    void setElideMode(Qt::TextElideMode mode) { elideMode_ = mode; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};

QFrame* dividerLine(Paint paint = {palette::border, 1.0});

} // namespace qvn
