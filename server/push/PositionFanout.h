#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/push/PositionCoalescer.h"

namespace kelpa::server {

class Store;

// Sends the positions members report to the group's other joined members (push 303), at
// most one frame per group per second from this process, so that a busy group neither
// floods the devices nor the database's notification channel. Thread-safe.
class PositionFanout {
public:
    using Clock = PositionCoalescer::Clock;
    // Told when a held frame falls due, so that its owner can take it out then.
    using Wake = std::function<void(Clock::time_point)>;

    void setWake(Wake wake);
    // A position the user's device reported in the group (inside that report's transaction):
    // pushed with it when the group's window of this process is free, else held.
    void reported(Store& store, std::int64_t group, nlohmann::json position, std::int64_t now);
    // The held frames that are due, by group; to publish with publish() in a transaction.
    std::vector<std::pair<std::int64_t, nlohmann::json>> due();
    std::optional<Clock::time_point> nextDue() const;

    // Pushes the positions to the group's members joined now (and only while its window is
    // open at `now`) and to its open share pages; a member is not sent a frame that holds
    // only their own position.
    static void publish(Store& store, std::int64_t group, const nlohmann::json& positions, std::int64_t now);

private:
    mutable std::mutex mutex_;
    PositionCoalescer coalescer_;
    Wake wake_;
};

}  // namespace kelpa::server
