/*
 * Formats a TripBoard for trip ID. text lays out a header and one row per member as columns padded
 * to the widest cell, measured in UTF-8 characters. json emits one object per row together with
 * the board's group ID and waypoints.
 */
#include "cli/TripTable.h"

#include "cli/RecordJson.h"
#include "cli/RecordText.h"
#include "client/model/Functions.h"
#include "client/model/Utf8.h"
#include "client/trip/TripBoard.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace kelpa::cli {

namespace {

// Characters, not bytes: names and marks are UTF-8.
std::size_t widthOf(const std::string& text) {
    std::size_t n = 0;
    // Utf8::next moves at past one character, so a two-byte é counts as 1.
    for (std::size_t at = 0; at < text.size(); ++n) Utf8::next(text, at);
    return n;
}


}  // namespace

std::string TripTable::text(const TripBoard& board, std::chrono::system_clock::time_point now) {
    std::vector<std::vector<std::string>> lines{{"Member", "Next", "Distance", "Arrives", "Seen", "Waypoints"}};
    for (const auto& row : board.rows()) {
        const auto& trip = row.trip;
        lines.push_back({row.name.empty() ? "user " + row.userID : row.name,
                         trip && trip->next ? std::to_string(*trip->next) : "-",
                         TripBoard::distanceText(trip ? trip->distance : std::nullopt),
                         trip && trip->eta ? Functions::getTimeOfDayFromDate(*trip->eta) : "-",
                         row.seen ? Functions::getAgeTextFromSeconds(
                                        std::chrono::duration_cast<std::chrono::seconds>(now - *row.seen))
                                  : "-",
                         board.marks(row)});
    }
    // The widths include the header row, so each column is at least as wide as its title.
    std::vector<std::size_t> widths(lines[0].size(), 0);
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], widthOf(line[i]));
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            text += line[i];
            // Pads each cell to its column's width plus a two-space gap: in a column 8 wide, "Ann"
            // gets 7 spaces. The last column is not padded.
            if (i + 1 < line.size()) text += std::string(widths[i] - widthOf(line[i]) + 2, ' ');
        }
        out += text + "\n";
    }
    // The header row is still printed when nobody has joined.
    if (board.rows().empty()) out += "nobody has joined\n";
    return out;
}

nlohmann::json TripTable::row(const TripBoard& board, const TripBoardRow& row) {
    nlohmann::json out{{"userID", row.userID}, {"displayName", row.name}, {"seen", RecordJson::date(row.seen)}};
    // A member without a trip gets a default TripStatus, so every member object carries the same
    // keys.
    const auto trip = row.trip ? row.trip->toJSON() : TripStatus{}.toJSON();
    for (const auto& [key, value] : trip.items())
        if (key != "events") out[key] = value;
    out["marks"] = board.marks(row);
    return out;
}

nlohmann::json TripTable::json(const TripBoard& board) {
    auto members = nlohmann::json::array();
    for (const auto& r : board.rows()) members.push_back(row(board, r));
    return {{"ok", true}, {"groupID", board.groupID()}, {"waypoints", board.waypoints()}, {"members", members}};
}

}  // namespace kelpa::cli
