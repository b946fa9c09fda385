#pragma once
// The application-wide key filter of dashboard zoom. While the dashboard is
// shown and is the active window, Ctrl (acting as Control) with = or the
// keypad +, or with - or the keypad -, zooms it by one step and is consumed;
// with Alt (acting as Option) held, or any other key, the press goes on.

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace qvn {

class DashboardZoomKeys final : public QObject {
public:
    // `dashboard` answers the window, or null before it exists.
    DashboardZoomKeys(std::function<QWidget*()> dashboard, std::function<void(double factor)> zoom);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The layout-independent key code of the press, for the keys zoom
    // knows: = (and + on the same key) 24, - 27, keypad + 69, keypad - 78.
    static std::optional<std::uint16_t> keyCode(const QKeyEvent& key);

private:
    std::optional<double> factorFor(const QKeyEvent& key) const;

    std::function<QWidget*()> dashboard_;
    std::function<void(double)> zoom_;
};

} // namespace qvn
