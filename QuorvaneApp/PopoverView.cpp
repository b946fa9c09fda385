#include "QuorvaneApp/PopoverView.hpp"

#include "QVNCore/Async/Detached.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvn {

PopoverView::PopoverView(std::shared_ptr<AppState> state, const std::vector<SessionPreset>& presets, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Keep awake for", this));
    auto* row = new QHBoxLayout;
    for (const SessionPreset& preset : presets) {
        auto* button = new QPushButton(QString::fromStdString(preset.label), this);
        button->setObjectName(QString::fromStdString("preset-" + preset.label));
        connect(button, &QPushButton::clicked, this, [this, seconds = preset.seconds] {
            spawn(state_->executor, state_->start(seconds));
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    auto* open = new QPushButton("Open Dashboard", this);
    open->setObjectName("openDashboard");
    connect(open, &QPushButton::clicked, this, [this] {
        if (state_->openDashboardAction) state_->openDashboardAction();
    });
    layout->addWidget(open);
    layout->addStretch();
}

} // namespace qvn
