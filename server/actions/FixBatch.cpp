/*
 * Parses a batch of delayed position fixes from JSON text into track rows and refuses the whole
 * batch at the first bad element. fixField and degrees throw the same refusal for a missing field,
 * a non-number or an out-of-range angle.
 */
#include "server/actions/FixBatch.h"

#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/actions/Refusal.h"
#include "server/WallClock.h"

namespace kelpa::server {
namespace {

[[noreturn]] void malformedFixes() { throw Refusal("Malformed field fixes"); }

const nlohmann::json& fixField(const nlohmann::json& fix, const char* name) {
    const auto it = fix.find(name);
    if (it == fix.end()) malformedFixes();
    return *it;
}

double degrees(const nlohmann::json& value, double limit) {
    if (!value.is_number()) malformedFixes();
    const auto d = value.get<double>();
    // NaN and infinities fail isfinite; the limit is 90 for lati and 180 for longi, ends included.
    if (!std::isfinite(d) || d < -limit || d > limit) malformedFixes();
    return d;
}

}  // namespace

FixBatch FixBatch::parse(const std::string& text) {
    // Parsing without exceptions yields a discarded value on bad JSON, which is not an array and
    // so is refused below.
    const auto in = nlohmann::json::parse(text, nullptr, false);
    if (!in.is_array() || in.empty() || in.size() > kMaxFixes) malformedFixes();
    FixBatch out;
    out.fixes.reserve(in.size());
    for (const auto& fix : in) {
        if (!fix.is_object()) malformedFixes();
        TrackRow row;
        row.lati = degrees(fixField(fix, "lati"), 90);
        row.longi = degrees(fixField(fix, "longi"), 180);
        const auto& time = fixField(fix, "time");
        const auto at = time.is_string() ? WallClock::parse(time.get_ref<const std::string&>()) : std::nullopt;
        if (!at) malformedFixes();
        row.at = *at;
        out.fixes.push_back(row);
    }
    return out;
}

}  // namespace kelpa::server
