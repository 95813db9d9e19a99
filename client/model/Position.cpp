#include "client/model/Position.h"

#include "client/model/User.h"
#include "client/service/API.h"
#include "client/service/JSONConversion.h"
#include "client/service/Reply.h"
#include "platform/Async.h"

namespace kelpa {

using C = JSONConversion;

std::shared_ptr<Position> Position::initWithJSON(const nlohmann::json& json) {
    auto position = std::make_shared<Position>();
    position->deviceID = C::text(json, "deviceID");
    position->lati = C::number(json, "lati");
    position->longi = C::number(json, "longi");
    position->synchronized = C::date(json, "synchronized");
    return position;
}

void Position::updatePositionToLatitude(double latitude, double andLongitude, StatusHandler handler) {
    reportPosition(latitude, andLongitude, [handler](std::int32_t code, Info info, bool) {
        if (handler) handler(code, std::move(info));
    });
}

void Position::reportPosition(double latitude, double longitude, ReportHandler handler) {
    auto current = User::getCurrentUser();
    std::optional<std::string> userID = current ? current->userID : std::nullopt;
    struct Outcome {
        StatusResult status;
        bool watched = false;
    };
    platform::runInBackground(
        "updatePosition",
        [=] {
            const auto reply = API::requestWithDictionary(
                Parameters(Action::updatePosition).add("lati", latitude).add("longi", longitude), userID);
            return Outcome{Reply::status(reply), Reply::flag(reply, "watched")};
        },
        [self = shared_from_this(), latitude, longitude, handler](Outcome result) {
            if (!result.status.info) {
                self->lati = latitude;
                self->longi = longitude;
            }
            if (handler) handler(result.status.code, result.status.info, result.watched);
        });
}

}  // namespace kelpa
