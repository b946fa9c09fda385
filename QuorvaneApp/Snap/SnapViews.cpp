#include "QuorvaneApp/Snap/SnapViews.hpp"

#include "QuorvaneApp/Snap/FrostSnapViews.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Kit/KitGallery.hpp"

namespace qvn {

const std::vector<SnapView>& snapViews() {
    static const std::vector<SnapView> views{
        {"kit", "every piece of the UI kit", KitGallery::viewKeys(),
         [](AppState& state, const nlohmann::json& viewState) -> QWidget* {
             return new KitGallery(state.context(), viewState);
         }},
        {"ice", "one ice window over the window it covers", iceSnapKeys(),
         [](AppState&, const nlohmann::json& viewState) { return makeIceSnap(viewState); }},
        {"pill", "the Unfreeze pill", pillSnapKeys(),
         [](AppState&, const nlohmann::json& viewState) { return makePillSnap(viewState); }},
    };
    return views;
}

const SnapView* findSnapView(const std::string& name) {
    for (const SnapView& view : snapViews()) {
        if (view.name == name) return &view;
    }
    return nullptr;
}

} // namespace qvn
