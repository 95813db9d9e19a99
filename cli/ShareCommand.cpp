/*
 * Registers the share subcommand, whose parse callback turns the track and options into ShareLoop
 * settings. A bad track or duration therefore fails as a usage error before any request is made.
 * The callback then hands Invocation a command that runs later with the logged-in user. That
 * command finds the group: either the joined one, after the user's groups load, or the given one,
 * after it is loaded, joined and its members reloaded. It starts a ShareLoop once this user's
 * member record has a device, and ends the run through Run::fail at any failing step.
 */
#include "cli/ShareCommand.h"

#include "cli/Arguments.h"
#include "cli/GroupCommands.h"
#include "cli/Invocation.h"
#include "cli/Run.h"
#include "cli/ShareLoop.h"
#include "client/model/Device.h"
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/Position.h"
#include "client/model/User.h"
#include "platform/Log.h"
#include "platform/location/TrackReader.h"
#include "platform/location/TrackReplay.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace kelpa::cli {

namespace {
// Raw values CLI11 writes into while parsing. duration stays text until settingsFrom parses it,
// and an empty string means no time limit.
struct ShareOptions {
    std::string track;
    std::string groupID;
    double speed = 1.0;
    bool once = false;
    bool saver = false;
    std::string duration;
};

// Needs this user's member record in the group, with a device. Otherwise the run fails with a hint
// that names the group's ID, using - and ID when the group has none.
void startLoop(Run& run, const std::shared_ptr<Group>& group, const std::shared_ptr<User>& user,
               const ShareLoop::Settings& settings) {
    auto member = group->getMemberFromUser(*user);
    if (!member || !member->device) {
        return run.fail(fmt::format("not joined to group {}: run kelpactl join {}", group->groupID.value_or("-"),
                                    group->groupID.value_or("ID")));
    }
    if (!member->device->position) {
        // A device that never reported has no position yet; the first report makes one.
        member->device->position = std::make_shared<Position>();
        member->device->position->deviceID = member->device->deviceID;
    }
    // start() must be called on a shared_ptr, because it uses shared_from_this to hand the loop to
    // its timers and reply callbacks.
    std::make_shared<ShareLoop>(run, group, user, settings)->start();
}

void shareInJoinedGroup(Run& run, const std::shared_ptr<User>& user, const ShareLoop::Settings& settings) {
    // The joined group is looked up only after the user's groups have loaded. A failed load ends
    // the run with the service's info, or with the fallback text.
    user->getGroupsWithCompletitionHandler([&run, user, settings](std::optional<RecordList<Group>> groups, Info error) {
        if (!groups) return run.fail(error.value_or("loading the groups failed"));
        auto joined = Group::getJoinedGroup();
        if (!joined) return run.fail("no group joined: run kelpactl join ID, or share --group ID");
        startLoop(run, joined, user, settings);
    });
}

void shareInGroup(Run& run, const std::shared_ptr<User>& user, const std::string& groupID,
                  const ShareLoop::Settings& settings) {
    // Three steps in sequence: load the group by ID, join it, then reload its members so that
    // startLoop can find this device among them.
    GroupCommands::loadGroup(run, groupID, [&run, user, settings](std::shared_ptr<Group> group) {
        GroupCommands::join(run, group, [&run, user, settings, group] {
            // The members loaded before the join do not show this device yet.
            group->members.reset();
            group->loadMembersWithCompletitionHandler([&run, user, settings, group](std::optional<RecordList<Member>> members,
                                                                                    Info error) {
                if (!members) return run.fail(error.value_or("loading the members failed"));
                startLoop(run, group, user, settings);
            });
        });
    });
}

// The track's fixes as the loop's steps; a note on the damaged NMEA sentences it dropped,
// for --verbose.
ShareLoop::Settings settingsFrom(const ShareOptions& options, std::optional<std::string>& note) {
    ShareLoop::Settings settings;
    auto track = platform::TrackReader::readFile(options.track);
    // Throwing CLI11's ValidationError from inside the parse callback makes an unreadable track a
    // usage error.
    if (!track.ok()) throw CLI::ValidationError("track", *track.error);
    // With 3 skipped sentences the note says "sentences"; with exactly 1 the plural s is dropped.
    if (track.skippedSentences > 0) {
        note = fmt::format("skipped {} damaged NMEA sentence{} in {} (the first at {})", track.skippedSentences,
                           track.skippedSentences == 1 ? "" : "s", options.track, track.firstSkipped.value_or("-"));
    }
    if (!options.duration.empty()) {
        // Arguments::duration gives an empty result for text it rejects, and that empty result
        // becomes a usage error here.
        settings.duration = Arguments::duration(options.duration);
        if (!settings.duration) throw CLI::ValidationError("--duration", "must be a positive span like 90, 90s, 10m or 2h");
    }
    settings.once = options.once;
    settings.saver = options.saver;
    // Each step's delay counts from the start of the replay. report waits the difference between
    // consecutive delays.
    settings.steps = platform::TrackReplay::schedule(track.fixes, options.speed);
    return settings;
}
}  // namespace

void ShareCommand::add(CLI::App& app, Invocation& chosen) {
    // Shared so the option bindings and the callback can still write and read the values after add
    // returns.
    auto options = std::make_shared<ShareOptions>();
    auto* share = app.add_subcommand("share", "Share this device's position from a GPX or NMEA track");
    share->add_option("track", options->track, "GPX or NMEA track file")->required()->check(CLI::ExistingFile);
    share->add_option("--group", options->groupID, "Join this group first instead of sharing in the joined group");
    share->add_option("--speed", options->speed, "Replay speed factor (2 is twice as fast)")->check(CLI::PositiveNumber);
    auto* once = share->add_flag("--once", options->once, "Report the first position, download once, and end");
    // --duration cannot be combined with --once, since a once run ends after its single report and
    // download.
    share->add_option("--duration", options->duration, "End after this span (90, 90s, 10m, 2h)")->excludes(once);
    share->add_flag("--saver", options->saver,
                    "Battery saver: while nobody else looks at the group's map, report only after 50 m, a turn "
                    "or 2 minutes, and no position less accurate than 100 m");
    share->callback([&chosen, options] {
        std::optional<std::string> note;
        auto settings = settingsFrom(*options, note);
        // The group ID and settings are copied into the stored command, which runs after parsing
        // has finished.
        const auto groupID = options->groupID;
        chosen.set(true, [settings, groupID, note](Run& run, std::shared_ptr<User> user) {
            // Said when the command starts: while the arguments are parsed, --verbose is not
            // in effect yet.
            if (note) platform::log(*note);
            // Without --group, the device shares in the group it has already joined.
            if (groupID.empty()) {
                shareInJoinedGroup(run, user, settings);
            } else {
                shareInGroup(run, user, groupID, settings);
            }
        });
    });
}

}  // namespace kelpa::cli
