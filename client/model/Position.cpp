/*
 * Builds position records from service JSON and sends this device's positions in two ways. A
 * single report goes through the shared status request, which updates the record on success and
 * passes the service's "watched" answer. A batch of earlier fixes returns a result that tells a
 * refused batch from one worth sending again.
 */
#include "client/model/Position.h"

#include "client/model/ModelRequest.h"
#include "client/service/API.h"
#include "client/service/JSONConversion.h"
#include "client/service/Reply.h"
#include "platform/Async.h"

namespace kelpa {

using C = JSONConversion;

// What the service answers when it could not complete a request and asks for another try.
constexpr const char* kServiceBusy = "The service could not complete the request, please try again";

std::shared_ptr<Position> Position::initWithJSON(const nlohmann::json& json) {
    auto position = std::make_shared<Position>();
    position->deviceID = C::text(json, "deviceID");
    position->lati = C::number(json, "lati");
    position->longi = C::number(json, "longi");
    position->synchronized = C::date(json, "synchronized");
    // The trip is parsed only when the entry carries a "trip" member.
    if (const auto* trip = C::member(json, "trip")) position->trip = TripStatus::fromJSON(*trip);
    return position;
}

void Position::updatePositionToLatitude(double latitude, double andLongitude, StatusHandler handler) {
    // Drops the watched answer for callers that only need the status.
    reportPosition(latitude, andLongitude, [handler](std::int32_t code, Info info, bool) {
        if (handler) handler(code, std::move(info));
    });
}

void Position::reportPosition(double latitude, double longitude, ReportHandler handler,
                              const std::optional<TripStatus>& trip, std::optional<Date> madeAt) {
    auto parameters = Parameters(Action::updatePosition).add("lati", latitude).add("longi", longitude);
    if (madeAt) parameters.add("time", DateFormat::formatWire(*madeAt));
    if (trip) parameters.add("trip", trip->toJSON().dump());
    ModelRequest::statusWithFlag(
        "updatePosition", std::move(parameters), "watched",
        [self = shared_from_this(), latitude, longitude] {
            self->lati = latitude;
            self->longi = longitude;
        },
        std::move(handler));
}

// Example: no reply gives answered false, so the batch is not refused and can be resent. An answer
// with code 2 and the busy text is not refused either. Code 2 with any other info is refused.
bool Position::FixesResult::refused() const {
    // The service's own "try again" is no refusal of these fixes.
    return answered && code != 0 && info != kServiceBusy;
}

void Position::sendFixes(const std::string& groupID, const std::vector<Fix>& fixes,
                         std::function<void(FixesResult)> handler) {
    // Each fix becomes an object with "lati", "longi" and "time", and the whole list is sent as
    // one JSON text parameter.
    auto list = nlohmann::json::array();
    for (const auto& fix : fixes)
        list.push_back({{"lati", fix.latitude}, {"longi", fix.longitude}, {"time", DateFormat::formatWire(fix.madeAt)}});
    auto parameters = Parameters(Action::sendFixes).add("groupID", groupID).add("fixes", list.dump());
    platform::runInBackground(
        "sendFixes",
        [parameters = std::move(parameters), userID = ModelRequest::currentUserID()] {
            const auto reply = API::requestWithDictionary(parameters, userID);
            FixesResult result;
            // Only an object reply counts as an answer; code and info still come from the status
            // reading either way.
            result.answered = reply && reply->is_object();
            const auto status = Reply::status(reply);
            result.code = status.code;
            result.info = status.info;
            if (const auto* stored = reply && reply->is_object() ? C::member(*reply, "stored") : nullptr)
                result.stored = stored->is_number_integer() ? stored->get<std::int64_t>() : 0;
            return result;
        },
        std::move(handler));
}

}  // namespace kelpa
