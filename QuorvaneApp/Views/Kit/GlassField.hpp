#pragma once
// A text field on glass: no bezel, cream text, padding 10 across and 6 down,
// and a surface-tinted panel behind it.

#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QWidget>

class QLineEdit;

namespace qvn {

class GlassField final : public QWidget {
public:
    // The field takes `edit` over.
    GlassField(QLineEdit* edit, double cornerRadius, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* edit_;
    double cornerRadius_;
    GlassCache glass_;
};

} // namespace qvn
