#pragma once

#include "platform/location/TrackReadResult.h"

#include <string_view>

namespace kelpa::platform {

// NMEA 0183 logs: RMC and GGA sentences of any talker give fixes; every other sentence is
// skipped, and so are sentences that report no fix (RMC status V, GGA quality 0) and AIS
// sentences. A checksum, when present, must match. A damaged sentence (a wrong or cut-short
// checksum, a garbled line, a sentence run into the next, a field that cannot be read) is
// dropped on its own and counted in the result, since real receivers' logs have a few.
// RMC carries the date (a two-digit year is 20xx); GGA carries only the time of day and
// takes the date of the last RMC, so a log without RMC gives fixes without times. RMC and
// GGA sentences of any talker with the same UTC time describe one fix, so they become one.
class NmeaTrackParser {
public:
    static TrackReadResult parse(std::string_view text);
};

}  // namespace kelpa::platform
