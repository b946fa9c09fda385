#pragma once
// The message strip: the tone's icon at the top of the text, the text as
// written (plain text, never looked up), wrapping onto as many lines as the
// width needs, in a padded box of the tone's colour that takes the full
// width it is offered.

#include "QuorvaneApp/State/Tone.hpp"

#include <QWidget>

class QLabel;

namespace qvn {

class BannerView final : public QWidget {
public:
    BannerView(const QString& text, Tone tone, QWidget* parent = nullptr);

    void setMessage(const QString& text, Tone tone);
    Tone tone() const { return tone_; }
    const QLabel& textLabel() const { return *text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_ = Tone::info;
    QLabel* icon_;
    QLabel* text_;
};

} // namespace qvn
