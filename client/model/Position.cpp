#include "client/model/Position.h"

#include "client/model/ModelRequest.h"
#include "client/service/API.h"
#include "client/service/JSONConversion.h"

namespace kelpa {

using C = JSONConversion;

std::shared_ptr<Position> Position::initWithJSON(const nlohmann::json& json) {
    auto position = std::make_shared<Position>();
    position->deviceID = C::text(json, "deviceID");
    position->lati = C::number(json, "lati");
    position->longi = C::number(json, "longi");
    position->synchronized = C::date(json, "synchronized");
    if (const auto* trip = C::member(json, "trip")) position->trip = TripStatus::fromJSON(*trip);
    return position;
}

void Position::updatePositionToLatitude(double latitude, double andLongitude, StatusHandler handler) {
    reportPosition(latitude, andLongitude, [handler](std::int32_t code, Info info, bool) {
        if (handler) handler(code, std::move(info));
    });
}

void Position::reportPosition(double latitude, double longitude, ReportHandler handler,
                              const std::optional<TripStatus>& trip) {
    auto parameters = Parameters(Action::updatePosition).add("lati", latitude).add("longi", longitude);
    if (trip) parameters.add("trip", trip->toJSON().dump());
    ModelRequest::statusWithFlag(
        "updatePosition", std::move(parameters), "watched",
        [self = shared_from_this(), latitude, longitude] {
            self->lati = latitude;
            self->longi = longitude;
        },
        std::move(handler));
}

}  // namespace kelpa
