#pragma once
// The Unfreeze pill's button: the capsule in its normal or hovered
// colours, the snowflake and "Unfreeze" over it. A click fires the action
// its owner set, through a weak hold: once the owner is gone the button
// does nothing. It never takes the keyboard focus.

#include <QAbstractButton>

#include <functional>
#include <memory>

namespace qvn {

class FrostUnfreezeButton final : public QAbstractButton {
public:
    explicit FrostUnfreezeButton(QWidget* parent = nullptr);

    // `action` runs with the owner held for the call, while it lives.
    template <class Owner>
    void setAction(std::weak_ptr<Owner> owner, std::function<void(Owner&)> action) {
        action_ = [owner = std::move(owner), action = std::move(action)] {
            if (const std::shared_ptr<Owner> held = owner.lock()) action(*held);
        };
    }
    void fire();

    bool hovering() const { return hovering_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    std::function<void()> action_;
    bool hovering_ = false;
};

} // namespace qvn
