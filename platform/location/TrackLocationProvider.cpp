/*
 * Replays a recorded track file as the device's location on the main queue. The constructor reads
 * and schedules the fixes once. subscribe() and unsubscribe() start the replay when the first
 * listener arrives and pause it when the last one leaves. scheduleNext() and step() then drive it:
 * each step posts itself for the next fix's due time, measured from lapStart_, and hands the fix
 * to the listeners. A pause shifts lapStart_ by the time spent paused, and a looping track moves
 * lapStart_ on by one lap so the timing repeats.
 */
#include "platform/location/TrackLocationProvider.h"

#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/location/TrackReader.h"
#include "platform/location/TrackReplay.h"

#include <cmath>

namespace kelpa::platform {

namespace {
// The smallest pause between two laps, so that a track whose fixes all share one instant
// still lets time move on when it loops.
constexpr std::chrono::nanoseconds kMinimumLapGap = std::chrono::milliseconds(1);
// A crawling replay saturates its delays; capped, they still fit the clock's time points.
constexpr std::chrono::nanoseconds kLongestDelay = std::chrono::hours(24 * 365 * 10);
}  // namespace

std::shared_ptr<TrackLocationProvider> TrackLocationProvider::create(std::filesystem::path file, double speed,
                                                                     bool loop) {
    return std::make_shared<TrackLocationProvider>(Environment::current()->mainQueue, std::move(file), speed, loop);
}

TrackLocationProvider::TrackLocationProvider(std::shared_ptr<MainQueue> mainQueue, std::filesystem::path file,
                                             double speed, bool loop)
    : mainQueue_(std::move(mainQueue)), loop_(loop) {
    // Zero, negative, NaN and infinite speeds fall back to real time.
    if (!(speed > 0) || !std::isfinite(speed)) speed = 1.0;
    // The pause between laps is the default fix interval divided by speed: speed 2 halves it and
    // speed 0.5 doubles it. The cap keeps a tiny speed from making the value too large for the
    // clock.
    const double gap = std::min(static_cast<double>(TrackReplay::defaultInterval.count()) / speed,
                                static_cast<double>(kLongestDelay.count()));
    lapGap_ = std::max(kMinimumLapGap, std::chrono::nanoseconds(static_cast<std::int64_t>(gap)));

    // A file that cannot be read leaves steps_ empty and error_ set. Every subscriber then gets
    // that error, and the replay never starts.
    auto track = TrackReader::readFile(file);
    if (!track.ok()) {
        error_ = "cannot replay " + file.string() + ": " + *track.error;
        log("location: " + *error_);
        return;
    }
    if (track.skippedSentences > 0) {
        log("location: skipped " + std::to_string(track.skippedSentences) + " damaged NMEA sentence" +
            (track.skippedSentences == 1 ? "" : "s") + " in " + file.string() + " (the first at " +
            track.firstSkipped.value_or("-") + ")");
    }
    steps_ = TrackReplay::schedule(track.fixes, speed);
    // Capping each delay keeps lapStart_ plus the delay within the range of the main queue clock.
    for (auto& step : steps_) step.delay = std::min(step.delay, kLongestDelay);
}

TrackLocationProvider::~TrackLocationProvider() {
    // Cancels the queued step. The posted callbacks hold only weak pointers, so they return at
    // once once the provider is gone.
    if (pending_) mainQueue_->cancel(pending_);
}

LocationProvider::SubscriptionId TrackLocationProvider::subscribe(double, FixCallback onFix, ErrorCallback onError) {
    const auto id = next_++;
    listeners_.emplace(id, Listener{std::move(onFix), std::move(onError)});
    if (error_) {
        // The error, or the last fix below, is posted rather than called, so the callback never
        // runs inside subscribe().
        later(id, [error = *error_](Listener& listener) {
            if (listener.onError) listener.onError(error);
        });
        return id;
    }
    if (current_) {
        later(id, [fix = *current_](Listener& listener) {
            if (listener.onFix) listener.onFix(fix);
        });
    }
    // Only the first listener starts or resumes the replay; later ones join it and get the current
    // fix posted above.
    if (listeners_.size() == 1) resume();
    return id;
}

void TrackLocationProvider::unsubscribe(SubscriptionId id) {
    if (listeners_.erase(id) == 0) return;
    // With an error the replay never ran, so there is nothing to pause.
    if (listeners_.empty() && !error_) pause();
}

void TrackLocationProvider::later(SubscriptionId id, std::function<void(Listener&)> deliver) {
    mainQueue_->post([weak = weak_from_this(), id, deliver = std::move(deliver)] {
        auto self = weak.lock();
        if (!self) return;
        auto it = self->listeners_.find(id);
        if (it == self->listeners_.end()) return;
        // The listener is copied before the call, so it stays valid even if the callback
        // unsubscribes itself.
        auto listener = it->second;
        deliver(listener);
    });
}

void TrackLocationProvider::resume() {
    const auto now = mainQueue_->now();
    if (!started_) {
        started_ = true;
        lapStart_ = now;
        index_ = 0;
    } else if (pausedAt_) {
        // Example: a replay paused at 10 s and resumed at 15 s moves lapStart_ 5 s later. The fix
        // due 12 s into the lap then comes at 17 s, 2 s after resuming, as it would have without
        // the pause.
        lapStart_ += now - *pausedAt_;
    }
    pausedAt_.reset();
    scheduleNext();
}

void TrackLocationProvider::pause() {
    if (pending_) mainQueue_->cancel(pending_);
    pending_ = 0;
    pausedAt_ = mainQueue_->now();
}

void TrackLocationProvider::scheduleNext() {
    if (steps_.empty()) return;
    if (index_ >= steps_.size()) {
        if (!loop_) return;  // the device stays where the track ends
        // The next lap begins one last-step delay plus lapGap_ after the old lap start. With the
        // last fix at 60 s and a 1 s gap, the first fix of the new lap is due 61 s after the
        // previous lap began.
        lapStart_ += std::chrono::duration_cast<MainQueue::Clock::duration>(steps_.back().delay + lapGap_);
        index_ = 0;
    }
    const auto due = lapStart_ + std::chrono::duration_cast<MainQueue::Clock::duration>(steps_[index_].delay);
    // A due time already past, for instance after a slow main queue, gives a delay of zero rather
    // than a negative one.
    const auto delay = std::max(std::chrono::nanoseconds(0),
                                std::chrono::duration_cast<std::chrono::nanoseconds>(due - mainQueue_->now()));
    pending_ = mainQueue_->postAfter(delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->step();
    });
}

void TrackLocationProvider::step() {
    pending_ = 0;
    const auto& recorded = steps_[index_].fix;
    Location fix;
    fix.coordinate = {recorded.latitude, recorded.longitude};
    // A fix without a recorded altitude reports 0.
    fix.altitude = recorded.altitude.value_or(0);
    // Replayed fixes are measured now, not when the track was recorded.
    fix.timestamp = mainQueue_->now();
    current_ = fix;
    ++index_;
    // Scheduling comes before the callbacks, so pending_ is already set while they run. A callback
    // that unsubscribes the last listener therefore cancels it through pause().
    scheduleNext();
    // Keeps the provider alive while the callbacks run, even if one of them drops the last other
    // reference.
    auto keep = shared_from_this();
    // The callbacks run over a copy, so they may subscribe or unsubscribe; a listener removed by
    // an earlier callback is skipped.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners) {
        if (listeners_.contains(id) && listener.onFix) listener.onFix(fix);
    }
}

}  // namespace kelpa::platform
