/*
 * Folds repeated requests into one run by a flag, cleared before the run so that the run itself
 * may request again.
 */
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"

#include <QTimer>

namespace qvn {

void OncePerPass::request() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, &owner_, [this] {
        pending_ = false;
        run_();
    });
}

} // namespace qvn
