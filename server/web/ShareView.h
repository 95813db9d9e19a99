#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/store/ShareLinkRow.h"

namespace kelpa::server {

class Store;

// What a share page is sent: the group as a stranger may see it, display names and positions
// only. Members are told apart by a number that holds on this page alone, never by their
// identifiers. Frames (JSON text, one per WebSocket message):
//   {"type":"snapshot", "description", "endsIn" (seconds), "staleAfter" (seconds),
//    "members":[{"k","name","lat","lng","ago","trip"}], "waiting":[{"k","name"}] (joined, no position yet),
//    "waypoints":[{"number","lat","lng"}], "trails":[{"k","points":[[lat,lng],...]}]}
//   {"type":"positions", "members":[{"k","lat","lng","ago","trip"}]}
//   {"type":"expired"}
class ShareView {
public:
    // How far back trails reach.
    static constexpr std::int64_t kTrailSeconds = 10 * 60;

    struct Snapshot {
        nlohmann::json frame;
        std::map<std::string, int> keys;  // the page's number of each member, by user id
    };

    static Snapshot snapshot(Store& store, const ShareLinkRow& link, std::int64_t now);
    // The page's frame for the entries of a position push (303), for the members the page
    // knows; `unknown` is set when an entry names a member it does not (one who joined since).
    static std::optional<nlohmann::json> positions(const nlohmann::json& entries, const std::map<std::string, int>& keys,
                                                   std::int64_t now, bool& unknown);
    static std::string expired();
};

}  // namespace kelpa::server
