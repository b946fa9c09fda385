/*
 * Shows a complete dashboard in its own window over a newly made application state, and on
 * teardown destroys the window before the state, because the view is built on that state's
 * dashboard and session. The window's layout takes ownership of the view.
 */
#include "Views/Dashboard/DashboardSheetsFixture.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardPanes.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "State/StateTestEnvironment.hpp"

#include <QVBoxLayout>

namespace qvn::testing {

void DashboardSheetsFixture::TearDown() {
    window.reset();
    state.reset();
    ViewFixture::TearDown();
}

void DashboardSheetsFixture::showDashboard(QSize size) {
    state = AppState::make(stateTestEnvironment(executor, *this, home() / "helper.sock"));
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    view = new DashboardView(state->dashboard(), state->session(), dashboardContent(*state));
    layout->addWidget(view);
    window->resize(size);
    window->show();
}

} // namespace qvn::testing
