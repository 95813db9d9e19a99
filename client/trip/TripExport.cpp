/*
 * Saves a group's loaded track points as a GPX file in the Trips folder of the documents
 * directory. exportGroup loads the tracks, builds the GPX text, writes it in the background and
 * gives the handler either the path or an error. fileNameFor derives the file name from the
 * description and group ID.
 */
#include "client/trip/TripExport.h"

#include "client/model/Group.h"
#include "client/trip/TripGpx.h"
#include "platform/Async.h"
#include "platform/Environment.h"

#include <fstream>

namespace kelpa {

std::string TripExport::fileNameFor(const Group& group) {
    std::string name;
    for (const char c : group.jDescription.value_or("") + "-" + group.groupID.value_or("")) {
        // Letters, digits, underscore and bytes of multi-byte UTF-8 characters are kept. Dots,
        // spaces and slashes become '-', so "Lake walk" with ID "g1" gives "Lake-walk-g1".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           (c & 0x80) != 0;
        name += plain ? c : '-';
    }
    // Never hidden and never empty, whatever the description was.
    const auto start = name.find_first_not_of('-');
    // Leading dashes are stripped. A name made only of dashes, as "-" from an empty description
    // and ID, becomes "trip".
    name = start == std::string::npos ? "trip" : name.substr(start);
    return name + ".gpx";
}

void TripExport::exportGroup(const std::shared_ptr<Group>& group, Handler handler) {
    group->loadTracks(std::nullopt, [group, handler = std::move(handler)](std::optional<std::vector<TrackPoint>> points,
                                                                          Info error) {
        if (!points) return handler(std::nullopt, std::move(error));
        const auto file = platform::Environment::current()->documentsDirectory / "Trips" / fileNameFor(*group);
        platform::runInBackground(
            "exportTrip",
            [file, gpx = TripGpx::write(*group, *points)]() -> Info {
                std::error_code failed;
                std::filesystem::create_directories(file.parent_path(), failed);
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out << gpx;
                out.close();
                // A directory that could not be created, or a stream in a failed state after
                // close, gives the error.
                if (failed || !out) return "The file " + file.string() + " could not be written";
                return std::nullopt;
            },
            [file, handler](Info error) {
                if (error) return handler(std::nullopt, std::move(error));
                handler(file, std::nullopt);
            });
    });
}

}  // namespace kelpa
