/*
 * Looks up an address with a Nominatim-style search service and turns its JSON reply into
 * placemarks for a map. geocode() checks the address, picks the injected HTTP client or else the
 * environment's, sends the request built by searchRequest() and hands the reply to parseReply().
 * Each failure comes back as a readable text in the variant instead of a list. Entries without a
 * usable position are dropped, and a reply that leaves none is reported as no places found.
 */
#include "platform/location/NominatimGeocoder.h"

#include "platform/Environment.h"
#include "platform/FormEncoding.h"
#include "platform/JsonFields.h"
#include "platform/location/ServiceUserAgent.h"
#include "platform/location/TrackValues.h"

#include <nlohmann/json.hpp>

namespace kelpa::platform {

namespace {
// Nominatim gives coordinates as decimal texts; numbers are accepted too.
std::optional<double> degrees(const nlohmann::json& value) {
    // A JSON number is taken as is, a string such as "52.5163" is read through
    // TrackValues::number, and anything else (null, an object) gives none.
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return TrackValues::number(value.get<std::string>());
    return std::nullopt;
}

// A place without a usable position is of no use to a map.
std::optional<LocationCoordinate2D> coordinateOf(const nlohmann::json& item) {
    auto lat = item.find("lat");
    auto lon = item.find("lon");
    if (lat == item.end() || lon == item.end()) return std::nullopt;
    const auto latitude = degrees(*lat);
    const auto longitude = degrees(*lon);
    if (!latitude || !longitude) return std::nullopt;
    // Values out of range are dropped, not clamped, so a place at latitude 95 never reaches the
    // map.
    if (!TrackValues::isLatitude(*latitude) || !TrackValues::isLongitude(*longitude)) return std::nullopt;
    return LocationCoordinate2D{*latitude, *longitude};
}

}  // namespace

NominatimGeocoder::NominatimGeocoder(std::string baseURL, std::shared_ptr<HttpClient> http)
    : baseURL_(std::move(baseURL)), http_(std::move(http)) {
    while (!baseURL_.empty() && baseURL_.back() == '/') baseURL_.pop_back();
}

HttpRequest NominatimGeocoder::searchRequest(const std::string& address) const {
    HttpRequest request;
    request.method = "GET";
    // The address is percent-encoded so that spaces, "&" or "#" in it cannot break the query, and
    // kResultLimit bounds the number of entries asked for.
    request.url = baseURL_ + "/search?q=" + FormEncoding::percentEncode(address) +
                  "&format=jsonv2&limit=" + std::to_string(kResultLimit);
    request.headers = {{"User-Agent", kServiceUserAgent}, {"Accept", "application/json"}};
    request.timeout = std::chrono::seconds(30);
    request.handleCookies = false;
    return request;
}

std::variant<std::vector<Placemark>, std::string> NominatimGeocoder::geocode(const std::string& address) {
    // A blank or whitespace-only address is refused before any request is sent.
    if (TrackValues::trimmed(address).empty()) return std::string("no address to look up");
    auto http = http_ ? http_ : Environment::current()->http;
    if (!http) return std::string("geocoding failed: no network");
    auto response = http->send(searchRequest(address));
    if (!response) return std::string("geocoding failed: no reply from the geocoding service");
    return parseReply(address, *response);
}

std::variant<std::vector<Placemark>, std::string> NominatimGeocoder::parseReply(const std::string& address,
                                                                                const HttpResponse& response) {
    // Any status other than 200, redirects included, is a failure, e.g. "geocoding failed: HTTP
    // 503".
    if (response.status != 200) return "geocoding failed: HTTP " + std::to_string(response.status);
    // Parsing without exceptions: a malformed body yields a discarded value, which the next line
    // catches together with valid JSON that is not an array.
    auto json = nlohmann::json::parse(response.body, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return std::string("geocoding failed: unreadable reply");
    std::vector<Placemark> places;
    for (const auto& item : json) {
        if (!item.is_object()) continue;
        auto coordinate = coordinateOf(item);
        if (!coordinate) continue;
        Placemark place;
        place.coordinate = *coordinate;
        place.formattedAddress = JsonFields::text(item, "display_name");
        place.name = JsonFields::text(item, "name");
        // Without a name, the first part of display_name stands in: "Pariser Platz, Berlin" gives
        // "Pariser Platz". With no comma, find gives npos and substr keeps the whole text.
        if (place.name.empty()) place.name = place.formattedAddress.substr(0, place.formattedAddress.find(','));
        places.push_back(std::move(place));
    }
    // An empty array and one whose entries were all dropped give the same message.
    if (places.empty()) return "no places found for \"" + address + "\"";
    return places;
}

}  // namespace kelpa::platform
