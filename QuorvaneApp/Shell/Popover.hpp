#pragma once
// The transient popup under the status item: it closes when the user acts
// outside it. A press on the status item that closed it must not open it
// again at once, so it remembers when such a press closed it.

#include <QElapsedTimer>
#include <QWidget>

namespace qvn {

class Popover final : public QWidget {
public:
    explicit Popover(QWidget* content);

    // Closes it as the status item's click asks.
    void dismiss();
    // Whether a press outside closed it a moment ago.
    bool justClosedFromOutside() const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    bool dismissing_ = false;
    QElapsedTimer closedFromOutside_;
};

} // namespace qvn
