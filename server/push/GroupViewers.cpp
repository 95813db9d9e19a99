#include "server/push/GroupViewers.h"

#include "server/store/Store.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kelpa::server {

namespace {
// Taken before the viewers are read and changed, so that two processes changing one
// group's viewers at once each tell the set the other left.
std::string lockName(std::int64_t group) { return "viewers:" + std::to_string(group); }
}  // namespace

bool GroupViewers::watch(Store& store, std::int64_t group, std::int64_t user, bool watching, std::int64_t now) {
    store.lockKey(lockName(group));
    const auto before = store.viewerIds(group, now);
    if (!store.setWatching(group, user, watching ? std::optional(now + kLeaseSeconds) : std::nullopt)) return false;
    const auto after = store.viewerIds(group, now);
    if (after != before) tell(store, group, after, now);
    return true;
}

void GroupViewers::renew(Store& store, std::int64_t group, std::int64_t user, std::int64_t now) {
    // Most downloads find a lease with time to run, and write nothing.
    const auto until = store.watchingUntil(group, user);
    if (until && *until - now > kLeaseSeconds / 2) return;
    watch(store, group, user, true, now);
}

void GroupViewers::expire(Store& store, std::int64_t now) {
    for (const auto group : store.expireWatching(now)) {
        store.lockKey(lockName(group));
        tell(store, group, store.viewerIds(group, now), now);
    }
}

bool GroupViewers::watchedByOthers(Store& store, std::int64_t group, std::int64_t user, std::int64_t now) {
    const auto viewers = store.viewerIds(group, now);
    return std::any_of(viewers.begin(), viewers.end(), [user](std::int64_t viewer) { return viewer != user; });
}

std::string GroupViewers::push(std::int64_t group, const std::vector<std::int64_t>& viewers) {
    auto names = nlohmann::json::array();
    for (const auto viewer : viewers) names.push_back(std::to_string(viewer));
    return nlohmann::json{{"acme-action", 304}, {"groupID", std::to_string(group)}, {"viewers", names}}.dump();
}

void GroupViewers::tell(Store& store, std::int64_t group, const std::vector<std::int64_t>& viewers, std::int64_t now) {
    const auto receivers = store.joinedMemberIds(group, now);
    if (!receivers.empty()) store.publishPush(store.pushDevicesOf(receivers), push(group, viewers));
}

}  // namespace kelpa::server
