// The Qt form of the Dock: the icon, with the badge painted in its top right
// corner, becomes the application's icon, which every window shows.

#include "QuorvaneApp/Shell/Dock.hpp"
#include "QuorvaneApp/Shell/DockBadge.hpp"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

namespace qvn {
namespace {

class QtDock final : public Dock {
public:
    void setBadgeLabel(std::optional<std::string> label) override { label_ = std::move(label); }
    void setIcon(const QImage& icon) override { icon_ = icon; }
    void redraw() override {
        if (icon_.isNull()) return;
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(withBadge(icon_, label_))));
    }

private:
    QImage icon_;
    std::optional<std::string> label_;
};

} // namespace

std::unique_ptr<Dock> Dock::makeQt(Requests) { return std::make_unique<QtDock>(); }

} // namespace qvn
