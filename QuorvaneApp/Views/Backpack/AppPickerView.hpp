#pragma once
// The running-app picker over the Backpack sheet: a search field, one row
// per app the search keeps (an app already on the caller's list marked and
// disabled) and the count. A pick goes to the caller, which decides whether
// the picker closes; "Done" only closes it.

#include "QVNCore/Workload/RunningAppListing.hpp"

#include <QDialog>

#include <functional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qvn {

class AppPickerView final : public QDialog {
public:
    AppPickerView(std::vector<RunningApp> apps, std::set<std::string> alreadyAdded,
                  std::function<void(const std::string&)> onPick, QWidget* parent = nullptr);

    QLineEdit& searchField() const { return *search_; }
    void setQuery(const QString& query);

private:
    void showRows();

    std::vector<RunningApp> apps_;
    std::set<std::string> alreadyAdded_;
    std::function<void(const std::string&)> onPick_;
    QLineEdit* search_;
    QWidget* rows_;
    QLabel* count_;
};

} // namespace qvn
