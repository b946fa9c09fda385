/*
 * Builds a column with a caption, a row of preset buttons and a dashboard button, then binds the
 * widget to the session. Clicks go straight to the session or its shell; the view keeps no state
 * of its own.
 */
#include "QuorvaneApp/PopoverView.hpp"

#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/Views/Kit/KitRootBinding.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvn {

PopoverView::PopoverView(SessionControl& session, const std::vector<SessionPreset>& presets, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Keep awake for", this));
    auto* row = new QHBoxLayout;
    for (const SessionPreset& preset : presets) {
        auto* button = new QPushButton(QString::fromStdString(preset.label), this);
        // A preset labelled "1 h" is named "preset-1 h", so presets with equal labels share a
        // name.
        button->setObjectName(QString::fromStdString("preset-" + preset.label));
        // The seconds are copied because `preset` is only a loop reference, while the click comes
        // after the constructor has returned.
        connect(button, &QPushButton::clicked, this, [&session, seconds = preset.seconds] {
            spawn(session.context().executor(), session.start(seconds));
        });
        row->addWidget(button);
    }
    layout->addLayout(row);
    auto* open = new QPushButton("Open Dashboard", this);
    open->setObjectName("openDashboard");
    connect(open, &QPushButton::clicked, this, [&session] { session.context().shell().openDashboard(); });
    layout->addWidget(open);
    layout->addStretch();
    new KitRootBinding(*this, session);
}

} // namespace qvn
