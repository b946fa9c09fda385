#pragma once
// Ctrl+Q anywhere in the app quits, as the menu's shortcut says: an
// application-wide key filter that consumes the key.

#include <QObject>

#include <functional>
#include <utility>

namespace qvn {

class QuitKey final : public QObject {
public:
    explicit QuitKey(std::function<void()> quit) : quit_(std::move(quit)) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> quit_;
};

} // namespace qvn
