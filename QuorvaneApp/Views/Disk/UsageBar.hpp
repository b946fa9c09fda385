#pragma once
// The Disk tab's usage bar: a surface-coloured capsule track, 8 high, with
// the used share drawn over it from the leading edge as DiskTabModel sizes
// and colours it.

#include <QWidget>

#include <cstdint>

namespace qvn {

class UsageBar final : public QWidget {
public:
    explicit UsageBar(std::int64_t usedPct, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t usedPct_;
};

} // namespace qvn
