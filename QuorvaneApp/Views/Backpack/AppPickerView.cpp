/*
 * Shows a list of apps, filters it as the user types and reports the identifier of the app that is
 * clicked. The apps and the set of identifiers already in use are fixed at construction, so the
 * text in the search field is the only input that varies. A change of that text runs showRows(),
 * which throws the rows away and builds them anew, handing each one its own copy of the callback.
 */
#include "QuorvaneApp/Views/Backpack/AppPickerView.hpp"

#include "QuorvaneApp/State/Backpack/AppPickerModel.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/GlassField.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace qvn {
namespace {

// One app: its name over its identifier, elided in the middle, and the
// checkmark while it is on the caller's list.
QPushButton* pickerRowButton(const PickerRow& row, const std::function<void(const std::string&)>& onPick) {
    auto* button = new QPushButton;
    button->setFlat(true);
    // A push button inside a QDialog is auto-default unless told otherwise, so Return in the
    // search field could press a row.
    button->setAutoDefault(false);
    button->setAccessibleName(QString::fromStdString(row.name));
    button->setEnabled(!row.added);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(16, 7, 16, 7);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(textLabel(QString::fromStdString(row.name), 12, 500, palette::cream));
    QLabel* identifier = textLabel(QString(), 9, 400, palette::slate);
    identifier->setMinimumWidth(10);
    // The label starts empty so that its own font can measure the text. The limit of 330 pixels
    // leaves space for the checkmark in the 398 that remain of the 430-pixel dialog after two
    // margins of 16.
    identifier->setText(identifier->fontMetrics().elidedText(QString::fromStdString(row.bundleId), Qt::ElideMiddle, 330));
    texts->addWidget(identifier);
    layout->addLayout(texts, 1);
    if (row.added) layout->addWidget(symbolLabel(symbolName("checkmark"), 12, palette::amber));
    // Clicks on the texts must reach the button. This has to come after addLayout(), which is what
    // makes the labels children of the button.
    for (QLabel* label : button->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // QPushButton computes its size hint from its own text and icon, both empty here, and ignores
    // a layout inside it. Without this the row could be too low for its two lines.
    button->setMinimumHeight(layout->sizeHint().height());
    // The row is copied because the vector it comes from ends with showRows(), long before a
    // click.
    QObject::connect(button, &QPushButton::clicked, button, [onPick, row] {
        if (!row.added) onPick(row.bundleId);
    });
    return button;
}

} // namespace

AppPickerView::AppPickerView(std::vector<RunningApp> apps, std::set<std::string> alreadyAdded,
                             std::function<void(const std::string&)> onPick, QWidget* parent)
    : QDialog(parent), apps_(std::move(apps)), alreadyAdded_(std::move(alreadyAdded)), onPick_(std::move(onPick)),
      search_(new QLineEdit), rows_(nullptr), count_(nullptr) {
    setObjectName(QStringLiteral("appPicker"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(430, 520);
    fillBackground(*this, palette::background);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->addWidget(textLabel(uiString(uiKey("Add an app")), 15, 600, palette::cream));
    header->addStretch();
    auto* done = new KitButton(ButtonRole::secondary, uiString(uiKey("Done")));
    QObject::connect(done, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(done);
    stack->addLayout(header);

    search_->setPlaceholderText(uiString(uiKey("Search apps or bundle IDs")));
    auto* field = new QHBoxLayout;
    field->setContentsMargins(16, 0, 16, 10);
    field->addWidget(new GlassField(search_, 9));
    stack->addLayout(field);
    QObject::connect(search_, &QLineEdit::textChanged, this, [this] { showRows(); });

    rows_ = new QWidget;
    // showRows() casts this layout to QVBoxLayout without a check, so the type here must stay the
    // same.
    bareLayout<QVBoxLayout>(rows_, 0);
    stack->addWidget(sheetList(rows_), 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    count_ = textLabel(QString(), 9, 400, palette::slate);
    count_->setObjectName(QStringLiteral("pickerCount"));
    footer->addWidget(count_);
    footer->addStretch();
    stack->addWidget(sheetFooter(footer));
    // Must come last: showRows() uses both rows_ and count_, which are null until the lines above
    // set them.
    showRows();
}

// Filtering happens through textChanged, so setting the text already shown rebuilds nothing.
void AppPickerView::setQuery(const QString& query) { search_->setText(query); }

void AppPickerView::showRows() {
    auto* layout = static_cast<QVBoxLayout*>(rows_->layout());
    // takeAt() hands over the item but not its widget, so both are deleted. The trailing stretch
    // has no widget, and deleting null does nothing; it is added again below.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto rows = pickerRows(apps_, alreadyAdded_, search_->text().toStdString());
    for (const PickerRow& row : rows) {
        layout->addWidget(pickerRowButton(row, onPick_));
        layout->addWidget(divider());
    }
    layout->addStretch();
    count_->setText(uiString(runningAppCount(rows.size())));
}

} // namespace qvn
