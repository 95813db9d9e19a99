#pragma once

#include "platform/bluetooth/MutableCharacteristic.h"
#include "platform/bluetooth/PeripheralManager.h"
#include "platform/bluetooth/PeripheralManagerDelegate.h"

#include <memory>
#include <optional>
#include <string>

namespace kelpa {

// The one advertiser of the group to advertise. It belongs to the application, not to a
// screen, so a group stays discoverable while it is the group to advertise, whichever screen
// is on top: the details control starts and stops it, and sign-out stops it.
class GroupAdvertiser : public platform::PeripheralManagerDelegate,
                        public std::enable_shared_from_this<GroupAdvertiser> {
public:
    // Posted on the main queue when what is on the air changed, or the radio's state did.
    static constexpr const char* kChangedNotification = "groupAdvertisingChanged";

    // The advertiser of the current environment (one per running application).
    static GroupAdvertiser& shared();

    // Starts the peripheral role unless it is advertising already; the group to advertise is
    // read once the service is published, not now.
    void startAdvertising();
    // Stops advertising; the manager and its service stay.
    void stopAdvertising();
    // The identifier of the group on the air now, none when nothing is advertised.
    std::optional<std::string> advertisedGroupID() const;

    void peripheralManagerDidUpdateState(platform::PeripheralManager& peripheral) override;
    void didAddService(platform::PeripheralManager& peripheral, const platform::MutableService& service,
                       std::optional<std::string> error) override;

    std::shared_ptr<platform::PeripheralManager> peripheralManager;
    std::shared_ptr<platform::MutableCharacteristic> customCharacteristic;

private:
    void setupService();
    void changed();

    // What the last start put on the air.
    std::optional<std::string> advertised_;
};

}  // namespace kelpa
