#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelpa::server {

// Lets at most one frame of positions per key (a group) out per window: the first position
// goes at once; those that come before the window ends are held, the latest of each member
// kept, and go together when it ends. Not thread-safe: its owner locks.
class PositionCoalescer {
public:
    using Clock = std::chrono::steady_clock;
    explicit PositionCoalescer(Clock::duration window = std::chrono::seconds(1)) : window_(window) {}

    // Positions ({"userID": ..., ...} each) for the key: what to send now, or none when they
    // are held until nextDue().
    std::optional<nlohmann::json> offer(std::int64_t key, const nlohmann::json& positions, Clock::time_point now);
    // The held frames whose window has ended, by key; a new window starts for each.
    std::vector<std::pair<std::int64_t, nlohmann::json>> due(Clock::time_point now);
    // When the earliest held frame is due.
    std::optional<Clock::time_point> nextDue() const;

    // The push that carries a frame of the group's positions, and back.
    static nlohmann::json push(std::int64_t group, nlohmann::json positions);
    static std::optional<std::pair<std::int64_t, nlohmann::json>> parsePush(const std::string& payload);

private:
    struct Slot {
        Clock::time_point windowEnd;
        std::map<std::string, nlohmann::json> held;  // by member
    };
    // Drops the windows that ended with nothing held (groups that went quiet).
    void forgetQuiet(Clock::time_point now);

    Clock::duration window_;
    std::map<std::int64_t, Slot> slots_;
};

}  // namespace kelpa::server
