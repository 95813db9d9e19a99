/*
 * Builds a GPX 1.1 document with pugixml. It writes an optional metadata name from the
 * description, one wpt per numbered waypoint, and then one trk per user ID found in the points.
 * Each user's points are sorted by time and split into trkseg elements at gaps. The result is
 * returned as a UTF-8 string indented by two spaces.
 */
#include "client/trip/TripGpx.h"

#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/User.h"
#include "client/model/Waypoint.h"
#include "client/trip/TripWaypoint.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>

namespace kelpa {
namespace {

constexpr auto kSegmentGap = std::chrono::minutes(5);

std::string utc(Date time) {
    // Whole seconds in UTC with a Z suffix; the time_t conversion drops any fraction of a second.
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(std::chrono::system_clock::to_time_t(time)));
}

// Seven decimals of a degree are about a centimetre.
std::string coordinate(double degrees) { return fmt::format("{:.7f}", degrees); }

void addPoint(pugi::xml_node parent, const char* kind, double lati, double longi) {
    auto point = parent.append_child(kind);
    point.append_attribute("lat") = coordinate(lati).c_str();
    point.append_attribute("lon") = coordinate(longi).c_str();
}

// Display names by user; a member without one is still told apart from the others.
std::map<std::string, std::string> namesOf(const Group& group) {
    std::map<std::string, std::string> names;
    for (const auto& member : group.members.value_or(RecordList<Member>{})) {
        // Members without a user or user ID are skipped, and a later member with the same ID
        // overwrites the earlier name.
        if (!member || !member->user || !member->user->userID) continue;
        names[*member->user->userID] = member->user->displayName.value_or("");
    }
    return names;
}

}  // namespace

std::string TripGpx::write(const Group& group, const std::vector<TrackPoint>& points) {
    pugi::xml_document doc;
    auto declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    auto gpx = doc.append_child("gpx");
    gpx.append_attribute("version") = "1.1";
    gpx.append_attribute("creator") = "Kelpa";
    gpx.append_attribute("xmlns") = "http://www.topografix.com/GPX/1/1";
    if (group.jDescription && !group.jDescription->empty())
        gpx.append_child("metadata").append_child("name").text() = group.jDescription->c_str();

    // fromWaypoints has already dropped waypoints without a place or number and ordered the rest
    // by number.
    for (const auto& waypoint : TripWaypoint::fromWaypoints(group.waypoints.value_or(RecordList<Waypoint>{}))) {
        addPoint(gpx, "wpt", waypoint.coordinate.latitude, waypoint.coordinate.longitude);
        gpx.last_child().append_child("name").text() = fmt::format("Waypoint {}", waypoint.number).c_str();
    }

    std::map<std::string, std::vector<TrackPoint>> byMember;
    // The map is keyed by user ID, so tracks appear in user ID order rather than in the order of
    // the points.
    for (const auto& point : points) byMember[point.userID].push_back(point);
    const auto names = namesOf(group);
    for (auto& [userID, track] : byMember) {
        // A stable sort keeps points with equal times in the order they came.
        std::stable_sort(track.begin(), track.end(), [](const TrackPoint& a, const TrackPoint& b) { return a.time < b.time; });
        auto trk = gpx.append_child("trk");
        const auto name = names.find(userID);
        trk.append_child("name").text() =
            (name != names.end() && !name->second.empty() ? name->second : "Member " + userID).c_str();
        pugi::xml_node segment;
        std::optional<Date> last;
        for (const auto& point : track) {
            // The first point opens a trkseg, and so does any point more than five minutes after
            // the one before it. A gap of exactly five minutes stays in the same segment, so
            // points at 10:00, 10:04 and 10:10 make two segments.
            if (!last || point.time - *last > kSegmentGap) segment = trk.append_child("trkseg");
            addPoint(segment, "trkpt", point.lati, point.longi);
            segment.last_child().append_child("time").text() = utc(point.time).c_str();
            last = point.time;
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace kelpa
