/*
 * Holds the app rows with a copy of the tab model and tells the views how much of the list
 * changed. update() either resets the list or reports single rows, while data() builds its texts
 * from the stored state on request.
 */
#include "QuorvaneApp/Views/Focus/FocusAppListModel.hpp"

#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QStringList>

#include <algorithm>

namespace qvn {
namespace {

// Length and order count too: A, B against B, A is a different list and leads to a reset.
bool sameIds(const std::vector<FocusTab::AppRow>& a, const std::vector<FocusTab::AppRow>& b) {
    return std::ranges::equal(a, b, [](const auto& x, const auto& y) { return x.bundleId == y.bundleId; });
}

QString accessibleDescription(const FocusModeControl& control) {
    QStringList labels;
    for (const FocusModeSegment& segment : control.segments) labels << QString::fromStdString(segment.accessibleLabel);
    if (control.note) labels << uiString(*control.note);
    return labels.join(QStringLiteral(", "));
}

} // namespace

FocusAppListModel::FocusAppListModel(QObject* parent) : QAbstractListModel(parent) {}

// A mode control changes with the row or with the snapshot's busy and
// vault flags.
void FocusAppListModel::update(std::vector<FocusTab::AppRow> rows, const FocusTabModel& tab) {
    // Compared before tab_ is overwritten, or the old flags would be lost.
    const bool controlsChanged = tab.focus().busy != tab_.focus().busy ||
                                 tab.focus().vaultUnavailable != tab_.focus().vaultUnavailable;
    tab_ = tab;
    if (!sameIds(rows, rows_)) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Changed flags can alter the control of any row, so then even equal rows are reported.
        if (!controlsChanged && rows[i] == rows_[i]) continue;
        rows_[i] = std::move(rows[i]);
        const QModelIndex changed = index(static_cast<int>(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

int FocusAppListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant FocusAppListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(row(index.row()).name);
    case Qt::AccessibleDescriptionRole:
        return accessibleDescription(control(index.row()));
    default:
        return {};
    }
}

} // namespace qvn
