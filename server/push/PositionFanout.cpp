#include "server/push/PositionFanout.h"

#include <algorithm>
#include <string>

#include "server/push/PushHub.h"
#include "server/store/Store.h"

namespace kelpa::server {

void PositionFanout::setWake(Wake wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void PositionFanout::reported(Store& store, std::int64_t group, nlohmann::json position, std::int64_t now) {
    std::optional<nlohmann::json> sendNow;
    std::optional<Clock::time_point> dueAt;
    Wake wake;
    {
        std::lock_guard lock(mutex_);
        sendNow = coalescer_.offer(group, nlohmann::json::array({std::move(position)}), Clock::now());
        if (!sendNow) {
            dueAt = coalescer_.nextDue();
            wake = wake_;
        }
    }
    if (sendNow) return publish(store, group, *sendNow, now);
    if (wake && dueAt) wake(*dueAt);
}

std::vector<std::pair<std::int64_t, nlohmann::json>> PositionFanout::due() {
    std::lock_guard lock(mutex_);
    return coalescer_.due(Clock::now());
}

std::optional<PositionFanout::Clock::time_point> PositionFanout::nextDue() const {
    std::lock_guard lock(mutex_);
    return coalescer_.nextDue();
}

void PositionFanout::publish(Store& store, std::int64_t group, const nlohmann::json& positions, std::int64_t now) {
    auto receivers = store.joinedMemberIds(group, now);
    if (receivers.empty()) return;
    // Positions of members who left meanwhile go to nobody.
    auto frame = nlohmann::json::array();
    std::vector<std::int64_t> movers;
    for (const auto& position : positions) {
        const auto user = std::stoll(position.at("userID").get<std::string>());
        if (std::find(receivers.begin(), receivers.end(), user) == receivers.end()) continue;
        movers.push_back(user);
        frame.push_back(position);
    }
    if (frame.empty()) return;
    if (movers.size() == 1) std::erase(receivers, movers.front());
    auto devices = store.pushDevicesOf(receivers);
    // Open share pages follow every move, their only member's too.
    if (!store.shareLinks(group, now).empty()) devices.push_back(PushHub::viewersOf(group));
    if (devices.empty()) return;
    store.publishPush(devices, PositionCoalescer::push(group, std::move(frame)).dump());
}

}  // namespace kelpa::server
