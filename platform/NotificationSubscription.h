#pragma once

#include "platform/NotificationCenter.h"

#include <memory>
#include <string>

namespace kelpa::platform {

// An observer that leaves its notification centre when the subscription goes, so a screen
// that holds one is told nothing once it is gone. The centre may go first.
class NotificationSubscription {
public:
    NotificationSubscription() = default;
    NotificationSubscription(const std::shared_ptr<NotificationCenter>& centre, const std::string& name,
                             NotificationCenter::Observer observer);
    ~NotificationSubscription();
    NotificationSubscription(NotificationSubscription&& other) noexcept;
    NotificationSubscription& operator=(NotificationSubscription&& other) noexcept;
    NotificationSubscription(const NotificationSubscription&) = delete;
    NotificationSubscription& operator=(const NotificationSubscription&) = delete;

    void cancel();

private:
    std::weak_ptr<NotificationCenter> centre_;
    NotificationCenter::Token token_ = 0;
};

}  // namespace kelpa::platform
