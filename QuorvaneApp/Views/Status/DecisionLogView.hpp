#pragma once
// The decision-log sheet: "Why is this Mac awake?" over the decisions it is
// given, newest first, or its empty state. It holds no state and never
// reads the log again; "Done" (also Return) calls `dismiss`. It opens at
// 560 × 480 and takes no less than 520 × 420.

#include "QVNCore/KeepAwake/DecisionLog.hpp"

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace qvn {

class DecisionLogView final : public QWidget {
public:
    DecisionLogView(const std::vector<DecisionEntry>& newestFirst, std::function<void()> dismiss,
                    QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QAbstractButton& done() const { return *done_; }

private:
    QWidget* titleBar(std::function<void()> dismiss);
    static QWidget* emptyState();
    static QWidget* list(const std::vector<DecisionEntry>& newestFirst);

    QAbstractButton* done_ = nullptr;
};

} // namespace qvn
