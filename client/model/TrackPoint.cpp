/*
 * Parses one track fix from a service entry. Non-objects and entries missing coordinates, time or
 * user identifier are rejected, while a missing device identifier becomes empty text.
 */
#include "client/model/TrackPoint.h"

#include "client/service/JSONConversion.h"

namespace kelpa {

std::optional<TrackPoint> TrackPoint::fromJSON(const nlohmann::json& json) {
    using C = JSONConversion;
    if (!json.is_object()) return std::nullopt;
    const auto lati = C::number(json, "lati");
    const auto longi = C::number(json, "longi");
    const auto time = C::date(json, "time");
    const auto userID = C::unchangedText(json, "userID");
    if (!lati || !longi || !time || !userID) return std::nullopt;
    return TrackPoint{*userID, C::unchangedText(json, "deviceID").value_or(""), *lati, *longi, *time};
}

}  // namespace kelpa
