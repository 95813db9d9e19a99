#pragma once

#include "platform/location/TrackFix.h"

#include <optional>
#include <string>
#include <vector>

namespace kelpa::platform {

// The fixes of a track in file order, or why the track could not be read.
struct TrackReadResult {
    std::vector<TrackFix> fixes;
    std::optional<std::string> error;
    // NMEA sentences dropped as damaged (a wrong, cut-short or missing checksum, a garbled
    // line, a sentence run into the next, a field that cannot be read), and what was wrong
    // with the first of them, such as "line 12: bad checksum".
    int skippedSentences = 0;
    std::optional<std::string> firstSkipped;

    bool ok() const { return !error.has_value(); }

    static TrackReadResult failure(std::string text) {
        TrackReadResult result;
        result.error = std::move(text);
        return result;
    }
};

}  // namespace kelpa::platform
