#include "client/bluetooth/GroupAdvertiser.h"

#include "client/bluetooth/AdvertisedService.h"
#include "client/bluetooth/MasterViewController.h"
#include "client/model/Group.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

namespace kelpa {

GroupAdvertiser& GroupAdvertiser::shared() { return platform::Environment::current()->local<GroupAdvertiser>(); }

void GroupAdvertiser::startAdvertising() {
    if (peripheralManager && peripheralManager->isAdvertising()) return;
    // A fresh manager replaces the earlier one, which stops advertising as it goes.
    advertised_.reset();
    peripheralManager = platform::PeripheralManager::initWithDelegate(weak_from_this());
}

void GroupAdvertiser::stopAdvertising() {
    const bool wasOnAir = advertisedGroupID().has_value();
    if (peripheralManager && peripheralManager->isAdvertising()) peripheralManager->stopAdvertising();
    advertised_.reset();
    if (wasOnAir) changed();
}

std::optional<std::string> GroupAdvertiser::advertisedGroupID() const {
    if (!peripheralManager || !peripheralManager->isAdvertising()) return std::nullopt;
    return advertised_;
}

void GroupAdvertiser::setupService() {
    auto published = AdvertisedService::make();
    customCharacteristic = published.characteristic;
    peripheralManager->addService(published.service);
}

void GroupAdvertiser::peripheralManagerDidUpdateState(platform::PeripheralManager& peripheral) {
    if (&peripheral != peripheralManager.get()) return;
    const bool poweredOn = peripheral.state() == platform::ManagerState::poweredOn;
    if (poweredOn) setupService();
    platform::log(AdvertisedService::stateLine(peripheral.state()));
    // Powered on, the group goes on the air once the service is published, and says so then.
    if (!poweredOn) changed();
}

void GroupAdvertiser::didAddService(platform::PeripheralManager& peripheral, const platform::MutableService&,
                                    std::optional<std::string> error) {
    if (error || &peripheral != peripheralManager.get()) return;
    // The group to advertise as it is now, not as it was when advertising was asked for.
    auto group = MasterViewController::getGroupToAdvertise();
    if (!group) return;
    advertised_ = group->groupID.value_or("(null)");
    peripheral.startAdvertising(AdvertisedService::advertisement(*advertised_));
    changed();
}

void GroupAdvertiser::changed() {
    if (auto& notifications = platform::Environment::current()->notifications) notifications->post(kChangedNotification);
}

}  // namespace kelpa
