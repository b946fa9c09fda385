#pragma once
// The Focus tab's app list for Qt's item views: one item per row of the
// list, its mode control made by the tab model when a row is drawn. An
// update that keeps the same ids in the same order only touches the rows
// that changed, so a view repaints nothing for an unchanged list.

#include "QuorvaneApp/State/Focus/FocusTabModel.hpp"

#include <QAbstractListModel>

#include <vector>

namespace qvn {

class FocusAppListModel final : public QAbstractListModel {
public:
    explicit FocusAppListModel(QObject* parent = nullptr);

    void update(std::vector<FocusTab::AppRow> rows, const FocusTabModel& tab);

    const FocusTab::AppRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    FocusModeControl control(int index) const { return tab_.modeControl(row(index)); }
    const std::vector<FocusTab::AppRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The name as display and accessible text; the labels of the mode
    // control as the accessible description.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<FocusTab::AppRow> rows_;
    FocusTabModel tab_{FocusSnapshot{}};
};

} // namespace qvn
