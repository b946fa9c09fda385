/*
 * Stands in for the real ice and pill surfaces, so that the overlay's calls can be examined
 * without a window system. The factory creates a record for each surface, keeps one shared pointer
 * to it and gives the surface another; the surface writes into the record and the test reads it.
 * No animation runs: a melt or fade only stores its completion, and the overlay sees it finish
 * when the test calls the stored function.
 */
#pragma once
// Surfaces that only remember what the frost overlay told them, and keep
// the melt's completions for the test to run or withhold.

#include "QuorvaneApp/State/Frost/FrostSurfaces.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace qvn {

// Shared between the factory and the surface, so it can still be read after the overlay has
// destroyed the surface.
struct RecordedIce {
    Rect frame;
    double primaryHeight = 0;
    FrostEffect style = FrostEffect::frost;
    int styleChanges = 0;
    std::vector<Rect> rects;
    bool hintWanted = false;
    int maskChanges = 0;
    std::optional<FrostAnimation> appeared;
    bool front = false;
    bool closed = false;
    std::optional<IcePoint> meltFrom;
    bool fading = false;
    // Used by both fadeOut and melt, so a later call replaces an earlier completion; meltFrom and
    // fading tell which of the two was asked for.
    std::function<void()> done;
};

struct RecordedPill {
    Rect frame{0, 0, 150, 36};
    std::function<void()> action;
    int appearances = 0;
    bool front = false;
    bool closed = false;
    std::function<void()> done;
};

class RecordingFrostSurfaces final : public FrostSurfaceFactory {
public:
    std::unique_ptr<FrostIceSurface> makeIce(const Rect& frame, double primaryHeight, FrostEffect effect) override {
        auto record = std::make_shared<RecordedIce>();
        record->frame = frame;
        record->primaryHeight = primaryHeight;
        record->style = effect;
        ice.push_back(record);
        return std::make_unique<Ice>(record);
    }
    std::unique_ptr<FrostPillSurface> makePill() override {
        auto record = std::make_shared<RecordedPill>();
        pills.push_back(record);
        return std::make_unique<Pill>(record);
    }

    // In order of creation, one entry per surface made. Entries are not removed when a surface
    // closes, so the size counts every surface ever made.
    std::vector<std::shared_ptr<RecordedIce>> ice;
    std::vector<std::shared_ptr<RecordedPill>> pills;

private:
    class Ice final : public FrostIceSurface {
    public:
        explicit Ice(std::shared_ptr<RecordedIce> record) : r_(std::move(record)) {}
        void setStyle(FrostEffect effect) override {
            r_->style = effect;
            ++r_->styleChanges;
        }
        void setMask(const std::vector<Rect>& rects, bool hintWanted) override {
            r_->rects = rects;
            r_->hintWanted = hintWanted;
            ++r_->maskChanges;
        }
        void appear(FrostAnimation animation) override {
            // Keeps the first animation; later calls leave no trace.
            if (!r_->appeared) r_->appeared = animation;
        }
        // A closed surface cannot come to the front again. close itself leaves front as it was, so
        // a test can tell closing apart from ordering out.
        void orderFront() override { r_->front = !r_->closed; }
        void orderOut() override { r_->front = false; }
        void close() override { r_->closed = true; }
        void fadeOut(std::function<void()> done) override {
            r_->fading = true;
            r_->done = std::move(done);
        }
        void melt(IcePoint from, std::function<void()> done) override {
            r_->meltFrom = from;
            r_->done = std::move(done);
        }

    private:
        std::shared_ptr<RecordedIce> r_;
    };

    class Pill final : public FrostPillSurface {
    public:
        explicit Pill(std::shared_ptr<RecordedPill> record) : r_(std::move(record)) {}
        void setAction(std::function<void()> action) override { r_->action = std::move(action); }
        // Only the frame is recorded; the second argument is dropped.
        void setFrame(const Rect& frame, double) override { r_->frame = frame; }
        // Counted rather than stored as a flag, so that a repeated call is noticed.
        void appear() override { ++r_->appearances; }
        void orderFront() override { r_->front = !r_->closed; }
        void orderOut() override { r_->front = false; }
        void close() override { r_->closed = true; }
        void fadeOutButton(std::function<void()> done) override { r_->done = std::move(done); }

    private:
        std::shared_ptr<RecordedPill> r_;
    };
};

} // namespace qvn
