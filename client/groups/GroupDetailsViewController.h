#pragma once

#include "client/bluetooth/MasterViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"

#include <memory>

namespace kelpa {

class Group;

// One group's fields, the control that joins or leaves it while its window is open, and for
// its leader the control that makes it discoverable nearby. Leads on to the members, to
// the waypoint map and, while the group is joined, to sharing a link to its live map.
class GroupDetailsViewController : public MasterViewController {
public:
    static constexpr const char* kMembersSegue = "fromDetailsToMembers";
    static constexpr const char* kWaypointsSegue = "fromDetailsToWaypoints";
    static constexpr const char* kShareLinkSegue = "fromDetailsToShareLink";

    const char* className() const override { return "GroupDetailsViewController"; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void prepareForSegue(platform::ui::StoryboardSegue& segue, platform::ui::View* sender) override;

    void setupDetails();
    void setupJoinSegment();
    void joinSegmentChanged(platform::ui::SegmentedControl& sender);
    void setupBluetoothView();
    void setupBluetoothSegment();
    void bluetoothSegmentChanged(platform::ui::SegmentedControl& sender);
    // Links are made by members joined to the group only.
    void setupShareLink();
    // Saves the members' tracks and the waypoints as a GPX file and says where.
    void exportTrip();

    std::shared_ptr<Group> group;

    std::shared_ptr<platform::ui::Label> groupID;
    std::shared_ptr<platform::ui::Label> groupDescription;
    std::shared_ptr<platform::ui::Label> groupCreated;
    std::shared_ptr<platform::ui::Label> groupType;
    std::shared_ptr<platform::ui::Label> groupStart;
    std::shared_ptr<platform::ui::Label> groupEnd;
    std::shared_ptr<platform::ui::Button> groupMembers;
    std::shared_ptr<platform::ui::Button> groupWaypoints;
    std::shared_ptr<platform::ui::SegmentedControl> joinSegment;
    std::shared_ptr<platform::ui::View> bluetoothView;
    std::shared_ptr<platform::ui::SegmentedControl> bluetoothSegment;
    std::shared_ptr<platform::ui::Button> exportTripButton;
    std::shared_ptr<platform::ui::Button> shareLinkButton;

private:
    platform::NotificationSubscription advertisingObserver_;
};

}  // namespace kelpa
