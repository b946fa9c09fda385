#pragma once
// The sheet of ice over one frozen window: the still layers drawn once per
// size and look (IceLayers), the glint and the shards over them, shown
// only on the window's visible parts, and the melt's droplets, which the
// visible parts clip but the melt's hole and fade do not. Appearance,
// glint and melt are Qt animations over the view's own values; the melt's
// completion runs once the fade and the falling shards have finished.
//
// Visible rectangles and the melt's point come in the covered window's
// coordinates with y up, as the overlay computes them. Without a
// compositing manager translucency does not show, so the shape() that the
// window cuts itself to also loses the melt's hole. Main thread only.

#include "QuorvaneApp/State/Frost/IceCracks.hpp"
#include "QuorvaneApp/State/Frost/IceShards.hpp"
#include "QuorvaneApp/State/Frost/IceViewModel.hpp"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractAnimation;
class QParallelAnimationGroup;

namespace qvn {

class FrostIceView final : public QWidget {
public:
    FrostIceView(FrostEffect effect, bool compositing, QWidget* parent = nullptr);

    void setEffect(FrostEffect effect);
    void setVisibleRects(std::vector<Rect> rects);
    void setHintWanted(bool wanted);

    // The first call only, and never once the melt has begun.
    void appear(FrostAnimation animation);
    // `completion` runs exactly once: at once for a second melt or a view
    // without area, otherwise when the fade and the shards have finished.
    void melt(IcePoint from, std::function<void()> completion);
    // Stops a running melt at `progress` (0 … 1) of its whole length, for
    // still pictures.
    void holdMelt(double progress);

    // Where the window shows: its visible parts, less the melt's hole when
    // nothing composites. Empty when nothing shows.
    QRegion shape() const;
    // Called whenever shape() changes.
    void setShapeChanged(std::function<void()> changed) { shapeChanged_ = std::move(changed); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct MeltState {
        IceMelt plan;
        double radius = 0;
        std::vector<double> shards;   // each one's eased progress
        std::vector<double> droplets; // the same
    };

    void followSize();
    void restyle();
    void reshape();
    void runGlint();
    void startMelt(const IceMelt& plan);
    QAbstractAnimation* delayed(QAbstractAnimation* animation, double delay);
    void finishMelt();
    const QImage& layerImage(bool top);
    void paintIce(QPainter& painter);
    void paintGlint(QPainter& painter);
    void paintShards(QPainter& painter);
    void paintDroplets(QPainter& painter);

    IceViewModel model_;
    bool compositing_;
    QSize modelSize_;
    std::vector<IceCrack> cracks_;
    std::vector<IceShard> shards_;
    QImage base_;
    QImage top_;
    double iceOpacity_ = 0;
    double iceScale_ = 1;
    double glintX_ = 0;
    double glintOpacity_ = 0;
    std::optional<MeltState> melt_;
    QParallelAnimationGroup* appearance_ = nullptr;
    QParallelAnimationGroup* meltAnimations_ = nullptr;
    std::function<void()> completion_;
    std::function<void()> shapeChanged_;
};

} // namespace qvn
