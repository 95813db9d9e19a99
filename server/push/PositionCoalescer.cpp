#include "server/push/PositionCoalescer.h"

namespace kelpa::server {

namespace {
std::string memberOf(const nlohmann::json& position) {
    const auto user = position.find("userID");
    return user != position.end() && user->is_string() ? user->get<std::string>() : std::string();
}

// The time of the fix ("2026-03-02T08:59:00" sorts as it reads).
std::string reportedAt(const nlohmann::json& position) {
    const auto at = position.find("synchronized");
    return at != position.end() && at->is_string() ? at->get<std::string>() : std::string();
}
}  // namespace

std::optional<nlohmann::json> PositionCoalescer::offer(std::int64_t key, const nlohmann::json& positions,
                                                       Clock::time_point now) {
    if (!slots_.contains(key)) forgetQuiet(now);
    auto [it, fresh] = slots_.try_emplace(key);
    auto& slot = it->second;
    if (fresh || (slot.held.empty() && now >= slot.windowEnd)) {
        slot.windowEnd = now + window_;
        return positions;
    }
    for (const auto& position : positions) {
        // Frames from other processes may come out of order: a member's later report stays.
        auto& held = slot.held[memberOf(position)];
        if (held.is_null() || !(reportedAt(position) < reportedAt(held))) held = position;
    }
    return std::nullopt;
}

std::vector<std::pair<std::int64_t, nlohmann::json>> PositionCoalescer::due(Clock::time_point now) {
    std::vector<std::pair<std::int64_t, nlohmann::json>> out;
    for (auto it = slots_.begin(); it != slots_.end();) {
        auto& slot = it->second;
        if (now < slot.windowEnd) {
            ++it;
            continue;
        }
        if (slot.held.empty()) {
            // A quiet window: the next position goes at once again.
            it = slots_.erase(it);
            continue;
        }
        auto frame = nlohmann::json::array();
        for (auto& [member, position] : slot.held) frame.push_back(std::move(position));
        slot.held.clear();
        slot.windowEnd = now + window_;
        out.emplace_back(it->first, std::move(frame));
        ++it;
    }
    return out;
}

void PositionCoalescer::forgetQuiet(Clock::time_point now) {
    std::erase_if(slots_, [now](const auto& entry) {
        return entry.second.held.empty() && now >= entry.second.windowEnd;
    });
}

std::optional<PositionCoalescer::Clock::time_point> PositionCoalescer::nextDue() const {
    std::optional<Clock::time_point> next;
    for (const auto& [key, slot] : slots_) {
        if (!slot.held.empty() && (!next || slot.windowEnd < *next)) next = slot.windowEnd;
    }
    return next;
}

nlohmann::json PositionCoalescer::push(std::int64_t group, nlohmann::json positions) {
    return {{"acme-action", 303}, {"groupID", std::to_string(group)}, {"positions", std::move(positions)}};
}

std::optional<std::pair<std::int64_t, nlohmann::json>> PositionCoalescer::parsePush(const std::string& payload) {
    // Other pushes pass untouched, and without being parsed.
    if (payload.find("\"acme-action\":303") == std::string::npos) return std::nullopt;
    const auto parsed = nlohmann::json::parse(payload, nullptr, false);
    if (!parsed.is_object() || parsed.value("acme-action", 0) != 303) return std::nullopt;
    const auto group = parsed.find("groupID");
    const auto positions = parsed.find("positions");
    if (group == parsed.end() || !group->is_string() || positions == parsed.end() || !positions->is_array())
        return std::nullopt;
    try {
        return std::pair{std::stoll(group->get<std::string>()), *positions};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kelpa::server
