#include "QuorvaneApp/Views/Focus/FocusAppListModel.hpp"

#include "QuorvaneApp/Translation.hpp"

#include <QStringList>

#include <algorithm>

namespace qvn {
namespace {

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

void FocusAppListModel::update(std::vector<FocusTab::AppRow> rows, const FocusTabModel& tab) {
    std::vector<FocusModeControl> controls;
    controls.reserve(rows.size());
    for (const FocusTab::AppRow& row : rows) controls.push_back(tab.modeControl(row));
    if (!sameIds(rows, rows_)) {
        beginResetModel();
        rows_ = std::move(rows);
        controls_ = std::move(controls);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i] && controls[i] == controls_[i]) continue;
        rows_[i] = std::move(rows[i]);
        controls_[i] = std::move(controls[i]);
        const QModelIndex changed = index(static_cast<int>(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

int FocusAppListModel::rowCount(const QModelIndex& parent) const {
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
