#pragma once
// Every piece of the kit in the states worth looking at, for the snapshot
// tool's view "kit": the banners of each tone (long, empty, and one whose
// text is also a key), the two button styles, the dots, a card around
// narrow content, and the glass pieces. The app's banner, when there is
// one, comes first. Its view state:
//   pressed     Boolean  draw the buttons fully pressed
//   bannerText  text     the long banner's text

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <QWidget>

#include <map>
#include <string>

namespace qvn {

class AppContext;

class KitGallery final : public QWidget {
public:
    KitGallery(const AppContext& context, const nlohmann::json& viewState, QWidget* parent = nullptr);

    static std::map<std::string, FixtureKind> viewKeys();
};

} // namespace qvn
