#pragma once

#include "platform/NotificationSubscription.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>

namespace kelpa {

class Group;

// The base of most screens: it starts and stops the application's advertiser of the group to
// advertise (GroupAdvertiser), and answers join requests the service relays from nearby phones.
class MasterViewController : public platform::ui::ViewController {
public:
    const char* className() const override { return "MasterViewController"; }

    // The group this device advertises; process-wide, outliving every screen.
    static std::shared_ptr<Group> getGroupToAdvertise();
    static void setGroupToAdvertise(std::shared_ptr<Group> group);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // The application's advertiser, whichever screen asks.
    void startAdvertising();
    void stopAdvertising();
    void bluetoothJoinRequested(const platform::Notification& notification);

private:
    // Whether this screen is the one to handle a relayed join request: of the loaded screens,
    // the one that appeared most recently (or, before any appeared, the one loaded last).
    bool handlesJoinRequests() const;
    void inviteRequester(const std::shared_ptr<class User>& requester);

    std::uint64_t loadedOrder_ = 0;
    std::uint64_t appearedOrder_ = 0;
    platform::NotificationSubscription joinRequests_;
};

}  // namespace kelpa
