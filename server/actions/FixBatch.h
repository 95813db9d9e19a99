#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "server/store/TrackRow.h"

namespace kelpa::server {

// The fixes a device kept while the service could not be reached, sent afterwards in
// batches (field `fixes` of 203, JSON text): an array of {"lati", "longi", "time"}.
struct FixBatch {
    static constexpr std::size_t kMaxChars = 60000;
    static constexpr std::size_t kMaxFixes = 500;

    std::vector<TrackRow> fixes;  // their lati, longi and at only

    // Throws a refusal naming the field unless every element is such a fix.
    static FixBatch parse(const std::string& text);
};

}  // namespace kelpa::server
