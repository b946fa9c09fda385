/*
 * Asks a yes-or-no question and answers through a callback instead of a return value. The
 * constructor builds the texts and wires the two buttons, then open shows the dialog and returns
 * at once. The dialog deletes itself after closing, so the returned pointer must not be kept
 * beyond that.
 */
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/Views/Kit/SheetFocus.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvn {
namespace {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setText(text);
    return label;
}

} // namespace

ConfirmDialog* ConfirmDialog::open(QWidget& window, const QString& title, const QString& message,
                                   const QString& destructiveTitle, std::function<void()> confirmed) {
    auto* dialog = new ConfirmDialog(window, title, message, destructiveTitle, std::move(confirmed));
    // The dialog itself is named as the focus target, not one of its buttons.
    openWithFocusOn(*dialog, *dialog);
    return dialog;
}

// The window is the dialog's parent: destroying it takes the dialog along, without calling
// `confirmed`.
ConfirmDialog::ConfirmDialog(QWidget& window, const QString& title, const QString& message,
                             const QString& destructiveTitle, std::function<void()> confirmed)
    : QDialog(&window) {
    setObjectName("confirmDialog");
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto* buttons = new QDialogButtonBox(this);
    destructive_ = buttons->addButton(menuText(destructiveTitle), QDialogButtonBox::DestructiveRole);
    cancel_ = buttons->addButton(menuText(uiString(uiKey("Cancel"))), QDialogButtonBox::RejectRole);
    cancel_->setDefault(true);
    // Return stays Cancel's when the destructive button has the focus.
    destructive_->setAutoDefault(false);
    connect(destructive_, &QPushButton::clicked, this, [this, confirmed = std::move(confirmed)] {
        // Closing first means the action runs with the dialog already hidden, free to open
        // another. The delete on close is deferred to the event loop, so this lambda and its
        // `confirmed` are still alive for the call.
        accept();
        if (confirmed) confirmed();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plainLabel(title, uiFont(FontDesign::rounded, 13, 700), this));
    // An empty message adds no label, which would leave a blank gap.
    if (!message.isEmpty()) layout->addWidget(plainLabel(message, uiFont(FontDesign::rounded, 12), this));
    layout->addWidget(buttons);
}

} // namespace qvn
