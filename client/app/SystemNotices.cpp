/*
 * Sends desktop notices through the environment's system notifier, only while wanted() holds, each
 * with a click action. Click actions go through noticesTab, which finds the tab bar at the
 * window's root, selects a tab by index and pops it to its first screen. They then push a screen
 * made from the "Main" storyboard, or for the trip board one built directly. The chat push and
 * openChat wait on asynchronous lookups, and the window may be looked at again meanwhile, so show
 * checks wanted() itself.
 */
#include "client/app/SystemNotices.h"

#include "client/contacts/ChatViewController.h"
#include "client/groups/GroupDetailsViewController.h"
#include "client/model/Group.h"
#include "client/model/Message.h"
#include "client/model/User.h"
#include "client/service/JSONConversion.h"
#include "client/trip/TripBoardViewController.h"
#include "platform/Environment.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/SystemNotifier.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <fmt/format.h>

namespace kelpa {

namespace ui = platform::ui;

namespace {
// The tabs as the storyboard orders them.
constexpr int kNoticesMapTab = 0;
constexpr int kNoticesGroupsTab = 1;
constexpr int kNoticesContactsTab = 2;

// None when there is no shared application.
std::shared_ptr<ui::Window> noticesWindow() {
    auto application = ui::Application::sharedApplication();
    return application ? application->delegate()->window() : nullptr;
}

// The navigation of one tab, brought to the front and back to its first screen; none before
// the person reached the tabs.
ui::NavigationController* noticesTab(int index) {
    auto window = noticesWindow();
    auto* tabs = window ? dynamic_cast<ui::TabBarController*>(window->rootViewController().get()) : nullptr;
    // Before sign-in the root is not a tab bar, so nothing is selected or popped.
    if (!tabs || index >= static_cast<int>(tabs->viewControllers().size())) return nullptr;
    tabs->setSelectedIndex(index);
    auto* navigation = dynamic_cast<ui::NavigationController*>(tabs->viewControllers()[static_cast<std::size_t>(index)].get());
    // Popped without animation, so a screen pushed right after sits directly over the tab's first
    // screen.
    if (navigation) navigation->popToRootViewControllerAnimated(false);
    return navigation;
}

std::shared_ptr<ui::ViewController> noticesScreen(const char* identifier) {
    auto board = ui::Storyboard::storyboardWithName("Main");
    return board ? board->instantiateViewControllerWithIdentifier(identifier) : nullptr;
}

// An absent key gives an empty string.
std::string pushedText(const nlohmann::json& payload, const char* key) {
    const auto* value = JSONConversion::member(payload, key);
    return value ? JSONConversion::valueText(*value) : std::string();
}
}  // namespace

bool SystemNotices::wanted() {
    if (!platform::Environment::current()->systemNotifier) return false;
    auto application = ui::Application::sharedApplication();
    // With a notifier but no application object, notices are wanted.
    return !application || !application->isActive();
}

void SystemNotices::show(std::string summary, std::string body, std::function<void()> onOpen) {
    // Asked again at the last moment: a name lookup may have taken until the person came back.
    if (!wanted()) return;
    platform::Environment::current()->systemNotifier->show({std::move(summary), std::move(body), std::move(onOpen)});
}

void SystemNotices::chatMessagePushed(const nlohmann::json& payload) {
    if (!wanted()) return;
    const auto senderID = pushedText(payload, "fromUserID");
    auto message = pushedText(payload, "text");
    // A push without a sender gets the generic summary and opens the contacts tab on click; so
    // does one whose sender lookup fails.
    if (senderID.empty()) {
        show(kNewMessageSummary, message, [] { noticesTab(kNoticesContactsTab); });
        return;
    }
    User::getUserFromID(senderID, [message = std::move(message)](std::shared_ptr<User> sender, Info) {
        if (!sender) {
            show(kNewMessageSummary, message, [] { noticesTab(kNoticesContactsTab); });
            return;
        }
        // A sender without a display name still opens the chat, but under the generic summary.
        show(sender->displayName.value_or(kNewMessageSummary), message, [sender] { openChat(sender); });
    });
}

void SystemNotices::joinRequested(const std::shared_ptr<Group>& group, const std::string& question) {
    show(kJoinRequestSummary, question, [group] {
        // The prompt stays over whatever screen is in front until the leader answers it.
        auto window = noticesWindow();
        // A click while an alert is on top leaves the screen as it is, so the details do not cover
        // the prompt.
        if (window && dynamic_cast<ui::AlertController*>(window->topPresentedViewController())) return;
        openGroup(group);
    });
}

void SystemNotices::arrived(const std::string& memberName, const std::string& waypoint, const Group& group) {
    show(fmt::format("{} arrived at waypoint {}", memberName, waypoint), group.jDescription.value_or(""),
         [] { openTripBoard(); });
}

// The tab is selected before the messages load. The callback selects and pops it again, since the
// person may have moved elsewhere while they loaded.
void SystemNotices::openChat(const std::shared_ptr<User>& contact) {
    auto me = User::getCurrentUser();
    if (!me || !noticesTab(kNoticesContactsTab)) return;
    me->getMessagesWithUser(contact, [contact](std::optional<RecordList<Message>> messages, Info) {
        auto chat = std::dynamic_pointer_cast<ChatViewController>(noticesScreen("ChatViewController"));
        auto* navigation = noticesTab(kNoticesContactsTab);
        if (!chat || !navigation) return;
        // As from the contact list: a failed load still opens the conversation, empty.
        chat->messages = messages.value_or(RecordList<Message>{});
        chat->recipient = contact;
        navigation->pushViewController(chat, false);
    });
}

void SystemNotices::openGroup(const std::shared_ptr<Group>& group) {
    auto details = std::dynamic_pointer_cast<GroupDetailsViewController>(noticesScreen("GroupDetails"));
    auto* navigation = noticesTab(kNoticesGroupsTab);
    // The groups tab is selected and popped even when the group or the screen is missing; only the
    // push is skipped.
    if (!details || !navigation || !group) return;
    details->group = group;
    navigation->pushViewController(details, false);
}

void SystemNotices::openTripBoard() {
    // The trip board is built directly, not from the storyboard.
    if (auto* navigation = noticesTab(kNoticesMapTab))
        navigation->pushViewController(std::make_shared<TripBoardViewController>(), false);
}

}  // namespace kelpa
