#pragma once

#include "client/model/Handlers.h"
#include "client/service/DateFormat.h"
#include "client/trip/TripStatus.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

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
    using ReportHandler = std::function<void(std::int32_t code, Info info, bool watched)>;
    void reportPosition(double latitude, double longitude, ReportHandler handler,
                        const std::optional<TripStatus>& trip = std::nullopt);
};

}  // namespace kelpa
