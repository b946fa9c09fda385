/*
 * Plays the user's part by calling the stored requests; one that is not set gives an empty menu or
 * does nothing.
 */
#include "QuorvaneApp/Shell/SimulatedDock.hpp"

namespace qvn {

Dock::Factory SimulatedDock::factory(SimulatedDock*& made) {
    // Writes through a reference: the caller's variable must outlive the factory.
    return [&made](Requests requests) {
        auto dock = std::make_unique<SimulatedDock>(std::move(requests));
        made = dock.get();
        return dock;
    };
}

std::vector<StatusMenuEntry> SimulatedDock::menu() const {
    return requests_.menu ? requests_.menu() : std::vector<StatusMenuEntry>{};
}

void SimulatedDock::choose(const StatusMenuEntry& entry) const {
    if (requests_.perform) requests_.perform(entry);
}

void SimulatedDock::reopen() const {
    if (requests_.reopen) requests_.reopen();
}

} // namespace qvn
