/*
 * Fills the application's storyboard. install registers a builder under kName, and that builder
 * maps each screen identifier to a factory for a new controller, names the sign-in navigation as
 * the first screen, and ties segues to their destinations. Each segue is keyed by the source
 * screen's class name and a segue constant of that class, and it resolves to a screen identifier
 * registered here. That identifier need not match the class name: the members list is
 * "GroupMembers". Other code asks for screens by these identifiers, as SystemNotices does with
 * "GroupDetails" and "ChatViewController", so renaming an identifier means renaming it there too.
 */
#include "client/app/MainStoryboard.h"

#include "client/app/AuthViewController.h"
#include "client/app/PhoneVerificationViewController.h"
#include "client/app/ProfileSetupViewController.h"
#include "client/app/RegistrationViewController.h"
#include "client/contacts/AddContactViewController.h"
#include "client/contacts/ChatViewController.h"
#include "client/contacts/ContactsTableViewController.h"
#include "client/groups/AddContactsToGroupViewController.h"
#include "client/groups/AddDetailsToGroupViewController.h"
#include "client/groups/AddStartEndViewController.h"
#include "client/groups/AddUserToExitingGroupTableViewController.h"
#include "client/groups/AddWaypointsFromAdressViewController.h"
#include "client/groups/GroupDetailsViewController.h"
#include "client/groups/GroupMembersTableViewController.h"
#include "client/groups/GroupsTableViewController.h"
#include "client/groups/NewGroupMenuViewController.h"
#include "client/groups/QuickJoinViewController.h"
#include "client/groups/ScanForBluetoothGroupsViewController.h"
#include "client/groups/ShareLinkViewController.h"
#include "client/location/AddAnnotationsViewController.h"
#include "client/location/MapViewController.h"
#include "client/location/WaypointsMapViewController.h"
#include "client/profile/ProfileViewController.h"
#include "client/bluetooth/PeripheralViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"

#include <iterator>

namespace kelpa {

namespace ui = platform::ui;

namespace {
// Wraps a tab's first screen in its own navigation, so screens pushed inside a tab stack within
// that tab; the title goes on the navigation, not on the root screen.
std::shared_ptr<ui::ViewController> tab(const char* title, std::shared_ptr<ui::ViewController> root) {
    auto navigation = ui::NavigationController::initWithRootViewController(std::move(root));
    navigation->setTitle(title);
    return navigation;
}

}  // namespace

void MainStoryboard::install() {
    // The builder is handed the storyboard to fill. Each factory below makes a new controller
    // every time it is called, so two requests for one identifier give two separate controllers.
    ui::Storyboard::registerStoryboard(kName, [](ui::Storyboard& main) {
        // The first screen is sign-in inside a navigation titled "Sign in". It is built the same
        // way tab() builds one, only inline.
        main.registerScreen("AuthViewControllerNav", [] {
            auto navigation =
                ui::NavigationController::initWithRootViewController(std::make_shared<AuthViewController>());
            navigation->setTitle("Sign in");
            return navigation;
        });
        main.registerScreen("RegistrationViewController", [] { return std::make_shared<RegistrationViewController>(); });
        main.registerScreen("PhoneVerificationViewController",
                            [] { return std::make_shared<PhoneVerificationViewController>(); });
        main.registerScreen("ProfileSetupViewController", [] { return std::make_shared<ProfileSetupViewController>(); });
        main.registerScreen("PeripheralViewController", [] { return std::make_shared<PeripheralViewController>(); });
        // Each call builds all four tabs afresh, each a navigation over its root screen, titled
        // with the entry at the same index of kTabTitles.
        main.registerScreen("Tabs", [] {
            auto tabs = std::make_shared<ui::TabBarController>();
            std::vector<std::shared_ptr<ui::ViewController>> screens;
            // The order is fixed: SystemNotices selects tabs by index, with map at 0, groups at 1
            // and contacts at 2, so reordering these lines sends its notice clicks to the wrong
            // tab.
            screens.push_back(tab(kTabTitles[0], std::make_shared<MapViewController>()));
            screens.push_back(tab(kTabTitles[1], std::make_shared<GroupsTableViewController>()));
            screens.push_back(tab(kTabTitles[2], std::make_shared<ContactsTableViewController>()));
            screens.push_back(tab(kTabTitles[3], std::make_shared<ProfileViewController>()));
            tabs->setViewControllers(std::move(screens));
            return tabs;
        });
        // SystemNotices asks for this identifier to open a group's details from a notice.
        main.registerScreen("GroupDetails", [] { return std::make_shared<GroupDetailsViewController>(); });
        main.registerScreen("NewGroupMenuViewController", [] { return std::make_shared<NewGroupMenuViewController>(); });
        main.registerScreen("QuickJoinViewController", [] { return std::make_shared<QuickJoinViewController>(); });
        main.registerScreen("GroupMembers", [] { return std::make_shared<GroupMembersTableViewController>(); });
        main.registerScreen("AddUserToExitingGroup",
                            [] { return std::make_shared<AddUserToExitingGroupTableViewController>(); });
        main.registerScreen("ScanGroups", [] { return std::make_shared<ScanForBluetoothGroupsViewController>(); });
        main.registerScreen("GroupWaypoints", [] { return std::make_shared<WaypointsMapViewController>(); });
        main.registerScreen("ShareLink", [] { return std::make_shared<ShareLinkViewController>(); });
        // Planning a group, step by step.
        main.registerScreen("PlannedGroup", [] { return std::make_shared<AddDetailsToGroupViewController>(); });
        main.registerScreen("AddContactsToGroupViewController",
                            [] { return std::make_shared<AddContactsToGroupViewController>(); });
        main.registerScreen("AddStartEndViewController", [] { return std::make_shared<AddStartEndViewController>(); });
        main.registerScreen("AddWaypointsFromAdressViewController",
                            [] { return std::make_shared<AddWaypointsFromAdressViewController>(); });
        main.registerScreen("AddAnnotationsViewController", [] { return std::make_shared<AddAnnotationsViewController>(); });
        // Also reached from notices: SystemNotices fills its messages and recipient before pushing
        // it.
        main.registerScreen("ChatViewController", [] { return std::make_shared<ChatViewController>(); });
        main.registerScreen("AddContactViewController", [] { return std::make_shared<AddContactViewController>(); });
        // Must name a screen registered above; with the sign-in navigation here, the app opens on
        // sign-in rather than on the tabs.
        main.setInitialScreen("AuthViewControllerNav");
        // Segue sources are class names as strings, not screen identifiers: the auth screen is
        // registered as "AuthViewControllerNav" but its segues come from "AuthViewController".
        main.registerSegue("AuthViewController", AuthViewController::kRegistrationSegue, "RegistrationViewController");
        main.registerSegue("GroupsTableViewController", GroupsTableViewController::kNewGroupSegue,
                           "NewGroupMenuViewController");
        main.registerSegue("ContactsTableViewController", ContactsTableViewController::kAddContactSegue,
                           "AddContactViewController");
        // One source may have several segues, told apart by the segue constant; the details screen
        // leads to members, waypoints and the share link.
        main.registerSegue("GroupDetailsViewController", GroupDetailsViewController::kMembersSegue, "GroupMembers");
        main.registerSegue("GroupDetailsViewController", GroupDetailsViewController::kWaypointsSegue, "GroupWaypoints");
        main.registerSegue("GroupDetailsViewController", GroupDetailsViewController::kShareLinkSegue, "ShareLink");
        main.registerSegue("GroupMembersTableViewController", GroupMembersTableViewController::kAddUsersSegue,
                           "AddUserToExitingGroup");
        main.registerSegue("NewGroupMenuViewController", NewGroupMenuViewController::kQuickJoinSegue,
                           "QuickJoinViewController");
        // Starts the planned-group chain. "PlannedGroup" makes an AddDetailsToGroupViewController,
        // whose members segue leads to adding contacts, then start and end, then waypoints from
        // addresses, then annotations on the map.
        main.registerSegue("NewGroupMenuViewController", NewGroupMenuViewController::kPlannedSegue, "PlannedGroup");
        main.registerSegue("NewGroupMenuViewController", NewGroupMenuViewController::kScanSegue, "ScanGroups");
        main.registerSegue("AddDetailsToGroupViewController", AddDetailsToGroupViewController::kMembersSegue,
                           "AddContactsToGroupViewController");
        main.registerSegue("AddContactsToGroupViewController", AddContactsToGroupViewController::kStartEndSegue,
                           "AddStartEndViewController");
        main.registerSegue("AddStartEndViewController", AddStartEndViewController::kWaypointsSegue,
                           "AddWaypointsFromAdressViewController");
        main.registerSegue("AddWaypointsFromAdressViewController", AddWaypointsFromAdressViewController::kMapSegue,
                           "AddAnnotationsViewController");
        // The menu's be-found segue opens the peripheral screen registered beside the sign-in
        // screens.
        main.registerSegue("NewGroupMenuViewController", NewGroupMenuViewController::kBeFoundSegue,
                           "PeripheralViewController");
    });
}

}  // namespace kelpa
