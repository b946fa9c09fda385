/*
 * Builds the Focus tab at 760 by 1100 over the state's focus control and workload, with the query
 * already in its search field, or empty text when absent.
 */
#include "QuorvaneApp/Snap/FocusSnapView.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Focus/FocusTabView.hpp"

#include <nlohmann/json.hpp>

#include <QLineEdit>

namespace qvn {

std::map<std::string, FixtureKind> focusSnapKeys() { return {{"query", FixtureKind::text}}; }

QWidget* makeFocusSnap(AppState& state, const nlohmann::json& viewState) {
    auto* view = new FocusTabView(state.focusControl(), state.workload());
    view->search().setText(QString::fromStdString(viewState.value("query", "")));
    view->resize(760, 1100);
    return view;
}

} // namespace qvn
