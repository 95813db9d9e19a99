#pragma once

#include "platform/location/Location.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelpa {

// This device's fixes in the joined group that the service does not have yet. Every fix is
// kept on the device first (so neither a missing network nor a restart loses it); the live
// report sends the newest, and once the service has taken one, the rest follow oldest first
// in batches, one request at a time.
class FixBacklog {
public:
    static constexpr std::size_t kBatch = 500;

    // The backlog of the environment in force.
    static FixBacklog& current();

    // Keeps a fix the signed-in user made in the group; its id, none when nothing keeps fixes.
    std::optional<std::int64_t> keep(const std::string& groupID, const platform::Location& fix);
    // The live report carrying this fix was taken; the rest are sent after it.
    void delivered(std::int64_t id);
    // Sends the fixes the service does not have, unless a round is already under way. A batch
    // that gets no answer ends the round; the next delivered report starts another. A batch
    // the service refuses (the user is no longer a member, say) is given up.
    void sendRest();
    bool sending() const { return sending_; }

private:
    void sendNext(const std::string& userID);

    bool sending_ = false;
};

}  // namespace kelpa
