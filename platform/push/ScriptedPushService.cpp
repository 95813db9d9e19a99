/*
 * Scripts push notifications for tests. Registration and delivery both post to the main queue. The
 * counters, the failure text and the receiver are guarded by one mutex, so a test may call in from
 * another thread. A failed registration forgets the previous receiver, so deliver() drops payloads
 * until a registration succeeds.
 */
#include "platform/push/ScriptedPushService.h"

#include "platform/Environment.h"
#include "platform/MainQueue.h"

namespace kelpa::platform {

std::string ScriptedPushService::defaultToken() {
    std::string bytes;
    // Builds the 32 bytes 0 through 31, in order.
    for (int i = 0; i < 32; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

ScriptedPushService::ScriptedPushService(std::string tokenBytes)
    : mainQueue_(Environment::current()->mainQueue), token_(std::move(tokenBytes)) {}

void ScriptedPushService::registerForRemoteNotifications(std::weak_ptr<PushReceiver> receiver) {
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        ++registrations_;
        failure = failure_;
        receiver_ = failure ? std::weak_ptr<PushReceiver>{} : receiver;
    }
    // The state is read under the lock but posted after it is released, so the receiver's callback
    // never runs with the mutex held.
    mainQueue_->post([receiver = std::move(receiver), failure = std::move(failure), token = token_] {
        auto r = receiver.lock();
        if (!r) return;
        if (failure)
            r->didFailToRegisterForRemoteNotificationsWithError(*failure);
        else
            r->didRegisterForRemoteNotificationsWithDeviceToken(token);
    });
}

void ScriptedPushService::deliver(nlohmann::json payload) {
    std::weak_ptr<PushReceiver> receiver;
    {
        std::lock_guard lock(mutex_);
        receiver = receiver_;
    }
    // The receiver is locked only when the post runs, so one destroyed in between gets nothing.
    mainQueue_->post([receiver = std::move(receiver), payload = std::move(payload)] {
        if (auto r = receiver.lock()) r->didReceiveRemoteNotification(payload);
    });
}

void ScriptedPushService::failRegistration(std::string error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

int ScriptedPushService::registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

void ScriptedPushService::reconnectNow() {
    // The reconnect is only counted; there is no connection to restart.
    std::lock_guard lock(mutex_);
    ++reconnects_;
}

int ScriptedPushService::reconnects() const {
    std::lock_guard lock(mutex_);
    return reconnects_;
}

}  // namespace kelpa::platform
