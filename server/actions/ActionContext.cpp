/*
 * Implements the per-request helpers that action stages call inside one transaction. The
 * constructor fixes now_ once, so every throttle window and timestamp of one action uses the same
 * instant. signedInUser checks the binding and caches the device row, which device() then returns
 * without a query; otherwise device() creates the row on demand, and bindTo relies on it. The push
 * helpers only hand device lists and JSON text to the store for publishing.
 */
#include "server/actions/ActionContext.h"

#include "server/actions/Refusal.h"
#include "server/WallClock.h"
#include "server/push/PushHub.h"

namespace kelpa::server {

ActionContext::ActionContext(Store& store, Services& services, const Request& request,
                             const std::string& deviceKey)
    : store_(store), services_(services), request_(request), deviceKey_(deviceKey),
      now_(WallClock::now()) {}

void ActionContext::throttleDevice() {
    if (services_.authFailures.limited(store_, deviceKey_, now_))
        throw Refusal(ActionContext::kTooManyFailures);
}

bool ActionContext::deviceBoundTo(std::int64_t user) {
    return store_.checkBinding(user, deviceKey_, std::string(), now_).device.has_value();
}

void ActionContext::countPerAddress(const FailureThrottle& throttle, const char* refusal) {
    if (throttle.exhausted(store_, request_.clientAddress(), now_)) throw Refusal(refusal);
}

std::int64_t ActionContext::signedInUser(int refusalCode) {
    const auto& throttle = services_.authFailures;
    const auto failureKey = throttle.key(deviceKey_);
    const auto user = request_.userId();
    // A missing user id is looked up as user 0. The store also returns this key's failures since
    // the window's start, and they are checked first, so a device past the limit is refused even
    // when its binding is right.
    const auto check = store_.checkBinding(user.value_or(0), deviceKey_, failureKey, throttle.windowStart(now_));
    if (throttle.exceeded(check.recentFailures)) throw Refusal(ActionContext::kTooManyFailures);
    if (!user || !check.device) {
        // Code 2 reads "No such user" and any other code reads "Not signed in on this device";
        // both carry the failure key.
        throw Refusal(refusalCode == 2 ? "No such user" : "Not signed in on this device", refusalCode,
                      {failureKey});
    }
    device_ = check.device;
    return *user;
}

std::int64_t ActionContext::device() {
    if (!device_) device_ = store_.ensureDevice(deviceKey_);
    return *device_;
}

void ActionContext::bindTo(std::int64_t user) {
    store_.bindDevice(user, device(), now_, services_.limits.maxDevicesPerUser);
}

MemberRow ActionContext::requireMember(std::int64_t group, std::int64_t user) {
    auto member = store_.member(group, user);
    if (!member) throw Refusal("Not a member of this group");
    return *member;
}

void ActionContext::push(const std::vector<std::int64_t>& users, const nlohmann::json& payload) {
    if (users.empty()) return;
    store_.publishPush(store_.pushDevicesOf(users), payload.dump());
}

void ActionContext::pushMembersChanged(std::int64_t group, std::vector<std::int64_t> users, std::int64_t except) {
    std::erase(users, except);
    auto devices = users.empty() ? std::vector<std::int64_t>() : store_.pushDevicesOf(users);
    devices.push_back(PushHub::viewersOf(group));
    store_.publishPush(devices, nlohmann::json{{"acme-action", 301}}.dump());
}

void ActionContext::pushShareViewers(std::int64_t group) {
    store_.publishPush({PushHub::viewersOf(group)}, nlohmann::json{{"acme-action", 301}}.dump());
}

}  // namespace kelpa::server
