#pragma once
// One row of removable chips, one per value in order, that never wraps: it
// scrolls sideways without bars, and a vertical wheel scrolls it sideways
// too. A chip's cross reports its value; the caller edits its own list.

#include <QScrollArea>

#include <functional>
#include <string>
#include <vector>

namespace qvn {

class FlowChips final : public QScrollArea {
public:
    using Label = std::function<std::string(const std::string&)>;
    using Remove = std::function<void(const std::string&)>;

    FlowChips(const std::vector<std::string>& values, const Label& label, Remove remove, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace qvn
