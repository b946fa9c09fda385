#pragma once
// One segment of the segmented control: its caption on one line, shrunk
// to as little as 75 % of its size and then elided, never wrapped; the
// click area is the capsule around it. Its accessible name is the title as
// written, in English whatever the language; the chosen segment is
// checked, which is how Qt marks a selected member of a group.

#include "QuorvaneApp/State/UIText.hpp"

#include <QAbstractButton>

namespace qvn {

class SegmentButton final : public QAbstractButton {
public:
    SegmentButton(const UIText& title, bool compact, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return isChecked(); }

    // The caption as it fits the current width: its font and its text.
    QFont captionFont() const;
    QString shownCaption() const;
    QFont fullSizeFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    QString caption_;
    bool compact_;
};

} // namespace qvn
