/*
 * Ties one observer to a NotificationCenter held only weakly: the constructor registers it, and
 * cancel(), run by the destructor and before a move assignment, removes it if the centre still
 * lives; token 0 means nothing is registered.
 */
#include "platform/NotificationSubscription.h"

#include <utility>

namespace kelpa::platform {

NotificationSubscription::NotificationSubscription(const std::shared_ptr<NotificationCenter>& centre,
                                                   const std::string& name, NotificationCenter::Observer observer)
    : centre_(centre), token_(centre ? centre->addObserver(name, std::move(observer)) : 0) {}

NotificationSubscription::~NotificationSubscription() { cancel(); }

NotificationSubscription::NotificationSubscription(NotificationSubscription&& other) noexcept
    : centre_(std::move(other.centre_)), token_(std::exchange(other.token_, 0)) {}

NotificationSubscription& NotificationSubscription::operator=(NotificationSubscription&& other) noexcept {
    if (this != &other) {
        cancel();
        centre_ = std::move(other.centre_);
        token_ = std::exchange(other.token_, 0);
    }
    return *this;
}

void NotificationSubscription::cancel() {
    if (auto centre = centre_.lock(); centre && token_) centre->removeObserver(token_);
    centre_.reset();
    token_ = 0;
}

}  // namespace kelpa::platform
