#pragma once

#include "client/model/Handlers.h"
#include "client/service/DateFormat.h"
#include "client/trip/TripStatus.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelpa {

// The last position a device reported.
class Position : public std::enable_shared_from_this<Position> {
public:
    std::string deviceID;
    std::optional<double> lati;
    std::optional<double> longi;
    std::optional<Date> synchronized;
    // The member's progress along the waypoints, as the member's device reported it.
    std::optional<TripStatus> trip;

    static std::shared_ptr<Position> initWithJSON(const nlohmann::json& json);

    // Reports the device's new position; on success the record takes the coordinates.
    void updatePositionToLatitude(double latitude, double andLongitude, StatusHandler handler);
    // The same, with this device's progress along the waypoints when there is one, and
    // whether another member of the group has its map open (the service says so with each
    // report).
    // `madeAt` is when the fix was made; without it the service takes the time it arrives.
    using ReportHandler = std::function<void(std::int32_t code, Info info, bool watched)>;
    void reportPosition(double latitude, double longitude, ReportHandler handler,
                        const std::optional<TripStatus>& trip = std::nullopt,
                        std::optional<Date> madeAt = std::nullopt);

    // Fixes this device made earlier in the group, sent together for the member's track. The
    // result tells a batch the service refused (it will never take it) from one that got no
    // answer or could not be completed (worth sending again).
    struct FixesResult {
        bool answered = false;
        std::int32_t code = 1;
        Info info;
        std::int64_t stored = 0;
        bool refused() const;
    };
    struct Fix {
        double latitude = 0;
        double longitude = 0;
        Date madeAt;
    };
    static void sendFixes(const std::string& groupID, const std::vector<Fix>& fixes,
                          std::function<void(FixesResult)> handler);
};

}  // namespace kelpa
