/*
 * Replays a track as this device's reports. start schedules the repeating downloads and the end
 * timer, opens a push connection for the battery saver, and reports the first step. Each report
 * schedules the next one, runs the fix through the trip tracker and possibly the saver, and sends
 * it with the trip progress; reported records the reply. stepDone ends the loop after the last
 * step with one final download, then end. end stops the timers, drops the push connection and
 * completes the run, and ended_ turns every later callback into a no-op.
 */
#include "cli/ShareLoop.h"

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "cli/PushConnection.h"
#include "cli/RecordJson.h"
#include "cli/RecordText.h"
#include "cli/Run.h"
#include "client/model/Device.h"
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/Position.h"
#include "client/model/User.h"
#include "platform/Log.h"
#include "platform/Timer.h"

#include <fmt/format.h>

#include <ctime>

namespace kelpa::cli {

ShareLoop::ShareLoop(Run& run, std::shared_ptr<Group> group, std::shared_ptr<User> user, Settings settings)
    : run_(run), group_(std::move(group)), user_(std::move(user)), settings_(std::move(settings)) {}

// A GroupType outside 1 to 3 gives no interval, so start schedules no repeating download. The
// final download in stepDone still happens.
std::optional<std::chrono::nanoseconds> ShareLoop::downloadInterval(std::int32_t groupType) {
    switch (groupType) {
        case 1: return std::chrono::seconds(10);
        case 2: return std::chrono::seconds(20);
        case 3: return std::chrono::seconds(30);
        default: return std::nullopt;
    }
}

void ShareLoop::start() {
    const auto interval = downloadInterval(group_->GroupType);
    // For GroupType 2 the line ends with "positions every 20 s"; for an unknown mode it ends with
    // "no downloads for this travel mode".
    run_.progress(fmt::format("{} sharing in group {} ({}, {}): {} positions, {}", clock(), group_->groupID.value_or("-"),
                              group_->jDescription.value_or("-"), Arguments::travelModeName(group_->GroupType),
                              settings_.steps.size(),
                              interval ? fmt::format("positions every {} s",
                                                     std::chrono::duration_cast<std::chrono::seconds>(*interval).count())
                                       : std::string("no downloads for this travel mode")));
    // The tracker must exist before the first report, which calls it for every fix.
    trip_ = TripTracker::forGroup(*group_);
    // Whoever looks at the map is pushed to this installation; the reports' replies say so too.
    if (settings_.saver) push_ = PushConnection::open(weak_from_this());
    // With once, no timers are created: the single report's stepDone triggers the one download and
    // then end.
    if (settings_.once) {
        report(0);
        return;
    }
    // Each timer's callback holds self, which keeps the loop alive until end invalidates the
    // timers.
    auto self = shared_from_this();
    if (interval) {
        // The first download comes one interval after the start, as on the live map.
        downloadTimer_ = platform::Timer::scheduledTimer(*interval, true, [self](platform::Timer&) { self->download({}); });
    }
    if (settings_.duration) {
        endTimer_ = platform::Timer::scheduledTimer(*settings_.duration, false, [self](platform::Timer&) { self->end(); });
    }
    report(0);
}

void ShareLoop::report(std::size_t index) {
    // Guards both against a timer firing after end and against an index past the steps. A track
    // with no steps reports nothing here.
    if (ended_ || index >= settings_.steps.size()) return;
    // With --once no step follows, whenever the next fix falls due: a track whose first
    // fixes share one time would report them all at once, and a slow answer would let the
    // next report go out before the loop ends.
    if (!settings_.once && index + 1 < settings_.steps.size()) {
        // Example: delays of 0 s, 5 s and 12 s give waits of 5 s and then 7 s. The next step is
        // scheduled before this step's answer arrives, so the pace follows the track rather than
        // the service.
        const auto wait = settings_.steps[index + 1].delay - settings_.steps[index].delay;
        auto self = shared_from_this();
        stepTimer_ = platform::Timer::scheduledTimer(wait, false, [self, index](platform::Timer&) { self->report(index + 1); });
    }
    // The member record is looked up at each report: a download may have replaced it.
    auto member = group_->getMemberFromUser(*user_);
    auto position = member && member->device ? member->device->position : nullptr;
    // Recorded as failure code 1, with the step still counted as done.
    if (!position) {
        reported(index, 1, "this device has no position record in the group");
        return;
    }
    const auto& fix = settings_.steps[index].fix;
    platform::Location location;
    location.coordinate = {fix.latitude, fix.longitude};
    // Stamped with the run's clock rather than the fix's own time, so the tracker follows the
    // replay clock.
    location.timestamp = run_.now();
    const auto events = trip_->fix(location);
    for (const auto& e : events)
        run_.progress(fmt::format("{} {} waypoint {}", clock(), TripEvent::verb(e.kind), e.waypoint));
    // A fix that produced trip events bypasses the saver's rules.
    if (settings_.saver && events.empty()) {
        if (!saver_.shouldReport(location)) {
            ++heldBack_;
            platform::log(fmt::format("battery saver: held back {}", RecordText::coordinates(fix.latitude, fix.longitude)));
            // A held-back fix adds no report entry but still counts as done, so a held-back last
            // step still ends the loop.
            return stepDone(index);
        }
    }
    // The progress that travels with this position; delivered or failed settles it once the reply
    // arrives.
    auto trip = trip_->report();
    position->reportPosition(
        fix.latitude, fix.longitude,
        [self = shared_from_this(), index, trip](std::int32_t code, std::optional<std::string> info, bool watched) {
            if (code == 0) {
                // The reply's watched flag updates the saver without waiting for a push.
                self->saver_.setWatched(watched);
                self->trip_->delivered(trip);
            } else {
                self->trip_->failed(trip);
            }
            self->reported(index, code, info);
        },
        trip);
}

void ShareLoop::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenBytes) {
    Device::updateDeviceToken(tokenBytes);
}

void ShareLoop::didFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
    // The reports' replies still tell, later.
    platform::log("no push connection for the battery saver: " + error);
}

void ShareLoop::didReceiveRemoteNotification(const nlohmann::json& payload) {
    // Pushes are matched by group and user ID, so both IDs must be known. A push that
    // watchedByOthers does not resolve leaves the saver unchanged.
    if (!group_->groupID || !user_->userID) return;
    if (auto watched = BatterySaver::watchedByOthers(payload, *group_->groupID, *user_->userID)) {
        saver_.setWatched(*watched);
        run_.progress(fmt::format("{} {}", clock(),
                                  *watched ? "somebody looks at the map: every position is reported"
                                           : "nobody else looks at the map: the battery saver holds positions back"));
    }
}

void ShareLoop::reported(std::size_t index, std::int32_t code, const std::optional<std::string>& info) {
    // Replies that arrive after end are dropped.
    if (ended_) return;
    const auto& fix = settings_.steps[index].fix;
    const auto where = RecordText::coordinates(fix.latitude, fix.longitude);
    nlohmann::json entry = {{"time", RecordJson::date(run_.now())},
                            {"latitude", fix.latitude},
                            {"longitude", fix.longitude},
                            {"ok", code == 0}};
    // The live map's diagnostic lines, for --verbose (code 1 is the service's failure).
    if (code == 0) {
        platform::log("Position Updated");
        run_.progress(fmt::format("{} reported {}", clock(), where));
    } else {
        // Any non-zero code marks the whole run as failed. Without info, code 3 is reported as
        // "code 3".
        if (code == 1) platform::log(fmt::format("Position updating failed {}", info.value_or("(null)")));
        failed_ = true;
        const auto why = info.value_or(fmt::format("code {}", code));
        entry["error"] = why;
        run_.console().error(fmt::format("{} report of {} failed: {}", clock(), where, why));
    }
    reports_.push_back(std::move(entry));
    stepDone(index);
}

void ShareLoop::stepDone(std::size_t index) {
    const bool last = index + 1 == settings_.steps.size();
    // With a duration the last step does not end the loop; the end timer does, and downloads
    // continue until then.
    if (settings_.once || (last && !settings_.duration)) {
        auto self = shared_from_this();
        download([self] { self->end(); });
    }
}

void ShareLoop::download(std::function<void()> then) {
    if (ended_) return;
    platform::log("download positions");
    group_->loadPositionsWithCompletitionHandler(
        [self = shared_from_this(), then = std::move(then)](std::optional<RecordList<Position>> positions,
                                                            std::optional<std::string> error) {
            // Checked again here, since end may have run while the request was out.
            if (self->ended_) return;
            platform::log("positions downloaded");
            nlohmann::json entry = {{"time", RecordJson::date(self->run_.now())}};
            if (!positions) {
                self->failed_ = true;
                entry["error"] = error.value_or("Unknown Error");
                self->run_.console().error(fmt::format("{} download failed: {}", self->clock(), error.value_or("Unknown Error")));
            } else {
                // As the live map does: each joined member's device takes its latest position.
                if (self->group_->members) {
                    for (const auto& member : *self->group_->members) {
                        if (!member || !member->joined || !member->device) continue;
                        for (const auto& position : *positions) {
                            // Each match overwrites the previous one, so the last position in the
                            // list for a device wins.
                            if (position->deviceID == member->device->deviceID) member->device->position = position;
                        }
                    }
                }
                entry["positions"] = nlohmann::json::array();
                std::string text = fmt::format("{} positions:", self->clock());
                for (const auto& position : *positions) {
                    auto json = RecordJson::position(*position);
                    const auto owner = self->ownerOf(position->deviceID);
                    // null when no member with a user owns the device.
                    json["displayName"] = owner ? nlohmann::json(*owner) : nullptr;
                    entry["positions"].push_back(std::move(json));
                    text += "\n  " + RecordText::position(*position, owner);
                }
                if (positions->empty()) text += " none";
                self->run_.progress(text);
            }
            self->downloads_.push_back(std::move(entry));
            // then is end for the final download, and empty for the repeating timer's downloads.
            if (then) then();
        });
}

void ShareLoop::end() {
    if (ended_) return;
    ended_ = true;
    // invalidate stops each timer, and reset drops this loop's own reference to it.
    for (auto* timer : {&stepTimer_, &downloadTimer_, &endTimer_}) {
        if (*timer) (*timer)->invalidate();
        timer->reset();
    }
    // The receiver hears pushes only while this connection lives.
    push_.reset();
    nlohmann::json document = {{"ok", !failed_},
                               {"groupID", group_->groupID ? nlohmann::json(*group_->groupID) : nullptr},
                               {"reports", reports_},
                               {"downloads", downloads_}};
    if (settings_.saver) document["heldBack"] = heldBack_;
    // Example text: "done: 40 reports (3 held back by the battery saver), 6 downloads, some
    // failed", with exit code kFailure.
    run_.complete(document,
                  fmt::format("{} done: {} reports{}, {} downloads{}", clock(), reports_.size(),
                              settings_.saver ? fmt::format(" ({} held back by the battery saver)", heldBack_) : "",
                              downloads_.size(), failed_ ? ", some failed" : ""),
                  failed_ ? Run::kFailure : Run::kSuccess);
}

std::string ShareLoop::clock() const {
    // Local wall time on the run's clock, so a virtual clock shows the replay's time.
    const std::time_t t = std::chrono::system_clock::to_time_t(run_.now());
    std::tm tm{};
    localtime_r(&t, &tm);
    // HH:MM:SS needs 8 characters plus the terminator, which fits in 16.
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%H:%M:%S", &tm);
    return buffer;
}

std::optional<std::string> ShareLoop::ownerOf(const std::string& deviceID) const {
    if (!group_->members) return std::nullopt;
    for (const auto& member : *group_->members) {
        if (member && member->device && member->device->deviceID == deviceID && member->user) {
            return member->user->displayName;
        }
    }
    return std::nullopt;
}

}  // namespace kelpa::cli
