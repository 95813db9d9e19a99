/*
 * Fills the group screen. loadView builds the labels, the two count buttons, the join and nearby
 * controls, and the export and share buttons; each viewWillAppear refreshes them all from the
 * group and from the joined group. The join control calls the service and, on success, leaves the
 * screen. The nearby control sets the process-wide group to advertise and restarts or stops the
 * advertiser, and a subscription keeps it in step with the advertiser's change notification.
 * Segues pass the group on to the members, map and share screens.
 */
#include "client/groups/GroupDetailsViewController.h"

#include "client/app/ScreenSupport.h"
#include "client/bluetooth/GroupAdvertiser.h"
#include "client/groups/GroupMembersTableViewController.h"
#include "client/groups/ShareLinkViewController.h"
#include "client/location/WaypointsMapViewController.h"
#include "client/model/Functions.h"
#include "client/model/Group.h"
#include "client/model/User.h"
#include "client/service/Reply.h"
#include "client/trip/TripExport.h"
#include "platform/Environment.h"
#include "platform/MainQueue.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardSegue.h"

#include <fmt/format.h>

#include <filesystem>

namespace kelpa {

namespace ui = platform::ui;

namespace {
// A value; the screen's layout puts its caption beside it, and a screen reader reads each.
std::shared_ptr<ui::Label> addLabel(ui::View& parent, const std::string& name) {
    auto label = std::make_shared<ui::Label>(name);
    parent.addSubview(label);
    return label;
}

// A missing date shows as an empty label.
std::string dayOf(const std::optional<Date>& date) { return date ? ScreenSupport::mediumDate(*date) : ""; }

// Two groups without an ID are never the same, even when they are one object.
bool sameGroup(const Group& one, const Group& other) { return one.groupID && other.groupID && *one.groupID == *other.groupID; }
}  // namespace

void GroupDetailsViewController::loadView() {
    MasterViewController::loadView();
    setTitle("Group");
    auto& root = *view();
    groupID = addLabel(root, "groupID");
    groupDescription = addLabel(root, "groupDescription");
    groupCreated = addLabel(root, "groupCreated");
    groupType = addLabel(root, "groupType");
    groupStart = addLabel(root, "groupStart");
    groupEnd = addLabel(root, "groupEnd");
    // The counts read as what they show; their captions are read before them.
    groupMembers = std::make_shared<ui::Button>("groupMembers");
    connectSegue(groupMembers, kMembersSegue);
    root.addSubview(groupMembers);
    groupWaypoints = std::make_shared<ui::Button>("groupWaypoints");
    connectSegue(groupWaypoints, kWaypointsSegue);
    root.addSubview(groupWaypoints);
    joinSegment = std::make_shared<ui::SegmentedControl>("joinSegment", std::vector<std::string>{"Joined", "Not joined"});
    joinSegment->addTarget(ui::Control::Event::valueChanged, [this](ui::Control& sender) {
        joinSegmentChanged(static_cast<ui::SegmentedControl&>(sender));
    });
    root.addSubview(joinSegment);
    bluetoothView = std::make_shared<ui::View>("bluetoothView");
    bluetoothSegment = std::make_shared<ui::SegmentedControl>(
        "bluetoothSegment", std::vector<std::string>{"Found nearby", "Not found"});
    bluetoothSegment->addTarget(ui::Control::Event::valueChanged, [this](ui::Control& sender) {
        bluetoothSegmentChanged(static_cast<ui::SegmentedControl&>(sender));
    });
    bluetoothView->addSubview(bluetoothSegment);
    root.addSubview(bluetoothView);
    exportTripButton = std::make_shared<ui::Button>("exportTrip");
    exportTripButton->setTitle("Export trip");
    exportTripButton->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) { exportTrip(); });
    root.addSubview(exportTripButton);
    shareLinkButton = std::make_shared<ui::Button>("shareLink");
    shareLinkButton->setTitle("Share a link");
    connectSegue(shareLinkButton, kShareLinkSegue);
    root.addSubview(shareLinkButton);
    // The control shows what is on the air, also when that changes under it (the radio goes
    // off, another screen stops the advertiser).
    advertisingObserver_ = platform::NotificationSubscription(
        platform::Environment::current()->notifications, GroupAdvertiser::kChangedNotification,
        [weak = weakAs<GroupDetailsViewController>()](const platform::Notification&) {
            if (auto self = weak.lock(); self && !self->bluetoothView->isHidden()) self->setupBluetoothSegment();
        });
}

void GroupDetailsViewController::viewWillAppear(bool animated) {
    MasterViewController::viewWillAppear(animated);
    setupDetails();
    setupJoinSegment();
    setupBluetoothView();
    setupShareLink();
}

void GroupDetailsViewController::setupShareLink() {
    auto joined = Group::getJoinedGroup();
    // Hidden when there is no group, no joined group, or the joined group is another one.
    shareLinkButton->setHidden(!group || !joined || !sameGroup(*joined, *group));
}

void GroupDetailsViewController::setupDetails() {
    if (!group) return;
    groupID->setText(group->groupID.value_or("(null)"));
    groupDescription->setText(group->jDescription.value_or("(null)"));
    groupCreated->setText(dayOf(group->created));
    groupStart->setText(dayOf(group->startTime));
    groupEnd->setText(dayOf(group->endTime));
    groupType->setText(group->getStringFromType());
    // The counts are the button titles; an absent list counts as 0.
    groupMembers->setTitle(fmt::format("{}", group->members ? group->members->size() : 0));
    groupWaypoints->setTitle(fmt::format("{}", group->waypoints ? group->waypoints->size() : 0));
}

void GroupDetailsViewController::setupJoinSegment() {
    if (!group) return;
    auto joined = Group::getJoinedGroup();
    // Being joined decides the control before any date is looked at: this group shows Joined, and
    // any other joined group leaves the control disabled.
    if (joined) {
        if (sameGroup(*joined, *group)) {
            joinSegment->setSelectedSegmentIndex(0);
        } else {
            joinSegment->setEnabled(false);
        }
        return;
    }
    const Date now = platform::Environment::current()->mainQueue->now();
    // A group without a complete window is never open.
    if (group->startTime && group->endTime && Functions::date(now, *group->startTime, *group->endTime)) {
        joinSegment->setSelectedSegmentIndex(1);
    } else {
        joinSegment->setEnabled(false);
    }
}

void GroupDetailsViewController::joinSegmentChanged(ui::SegmentedControl& sender) {
    if (!group) return;
    auto done = [weak = weakAs<GroupDetailsViewController>()](std::int32_t code, Info) {
        auto self = weak.lock();
        // Code 0 is taken as success, and the screen then pops itself without animation; any other
        // code leaves it where it is.
        if (code != 0 || !self) return;
        if (auto* navigation = self->navigationController()) navigation->popViewControllerAnimated(false);
    };
    switch (sender.selectedSegmentIndex()) {
        // Index 0 is Joined and index 1 is Not joined, the order the control was built with.
        case 0: group->joinWithCompletitionHandler(done); break;
        case 1: group->unjoinWithCompletitionHandler(done); break;
        default: break;
    }
}

void GroupDetailsViewController::setupBluetoothView() {
    auto me = User::getCurrentUser();
    // Only a user the group reports as leading through isLeadingUser sees the nearby control.
    if (!group || !me || !group->isLeadingUser(*me)) {
        bluetoothView->setHidden(true);
        return;
    }
    bluetoothView->setHidden(false);
    setupBluetoothSegment();
}

void GroupDetailsViewController::setupBluetoothSegment() {
    const auto onAir = GroupAdvertiser::shared().advertisedGroupID();
    // Found nearby (0) only when the advertiser's group ID equals this group's; with nothing on
    // the air, or another group, it shows Not found (1).
    bluetoothSegment->setSelectedSegmentIndex(onAir && group && group->groupID == *onAir ? 0 : 1);
}

void GroupDetailsViewController::bluetoothSegmentChanged(ui::SegmentedControl& sender) {
    switch (sender.selectedSegmentIndex()) {
        case 0:
            setGroupToAdvertise(group);
            // Stopping and then starting makes the advertiser take up the newly set group, even if
            // it was already on the air with another.
            stopAdvertising();
            startAdvertising();
            break;
        case 1:
            // Cleared as well as stopped, so the process-wide group to advertise no longer names
            // this one.
            setGroupToAdvertise(nullptr);
            stopAdvertising();
            break;
        default: break;
    }
}

void GroupDetailsViewController::prepareForSegue(ui::StoryboardSegue& segue, ui::View*) {
    if (segue.identifier() == kShareLinkSegue) {
        if (auto share = std::dynamic_pointer_cast<ShareLinkViewController>(segue.destinationViewController())) {
            share->group = group;
        }
        return;
    }
    if (segue.identifier() == kWaypointsSegue) {
        if (auto map = std::dynamic_pointer_cast<WaypointsMapViewController>(segue.destinationViewController())) {
            map->group = group;
        }
        return;
    }
    if (segue.identifier() != kMembersSegue) return;
    if (auto members = std::dynamic_pointer_cast<GroupMembersTableViewController>(segue.destinationViewController())) {
        members->group = group;
    }
}

void GroupDetailsViewController::exportTrip() {
    if (!group) return;
    // Disabled while the export runs, so a second tap cannot start another; it is enabled again
    // when any answer comes.
    exportTripButton->setEnabled(false);
    TripExport::exportGroup(group, [weak = weakAs<GroupDetailsViewController>()](
                                       std::optional<std::filesystem::path> file, Info error) {
        auto self = weak.lock();
        if (!self) return;
        self->exportTripButton->setEnabled(true);
        // No file means failure: the service's message is shown, or Reply::kUnknownError when none
        // came.
        if (!file) return ScreenSupport::presentOK(*self, "Export failed", error.value_or(Reply::kUnknownError));
        auto alert = ui::AlertController::alertControllerWithTitle("Trip exported", "Saved to " + file->string(),
                                                                   ui::AlertController::Style::alert);
        alert->addAction(ui::AlertAction::actionWithTitle("Open", ui::AlertAction::Style::defaultStyle,
                                                          [url = "file://" + file->string()](ui::AlertAction&) {
                                                              if (auto app = ui::Application::sharedApplication())
                                                                  app->openURL(url);
                                                          }));
        alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertAction::Style::cancel, nullptr));
        self->presentViewController(alert, true);
    });
}

}  // namespace kelpa
