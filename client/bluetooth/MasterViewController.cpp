/*
 * Gives every base screen a shared, environment-local state. It holds the group to advertise,
 * which GroupAdvertiser reads when its service is published, plus a weak list of loaded screens
 * and counters that number each load and each appearance. Every loaded screen subscribes to
 * "bluetoothJoinRequested", but handlesJoinRequests lets only the screen that appeared last
 * answer, so one request raises one prompt. That screen looks up the requester and the current
 * user's contacts. A contact is invited at once; anyone else is asked about with an alert and a
 * desktop notice.
 */
#include "client/bluetooth/MasterViewController.h"

#include "client/app/SystemNotices.h"
#include "client/bluetooth/GroupAdvertiser.h"
#include "client/model/Group.h"
#include "client/model/User.h"
#include "client/service/JSONConversion.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Bundle.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace kelpa {

using platform::ui::AlertAction;
using platform::ui::AlertController;

namespace {
// What the base screens share across the process.
struct MasterState {
    std::shared_ptr<Group> groupToAdvertise;
    // Weak, so the list keeps no screen alive; expired entries are dropped in handlesJoinRequests.
    std::vector<std::weak_ptr<MasterViewController>> loaded;
    // Both counters only grow, so a larger number means a later load or appearance.
    std::uint64_t nextLoaded = 1;
    std::uint64_t nextAppeared = 1;
};

MasterState& state() { return platform::Environment::current()->local<MasterState>(); }

std::string displayNameOf(const User& user) { return user.displayName.value_or("(null)"); }
}  // namespace

std::shared_ptr<Group> MasterViewController::getGroupToAdvertise() { return state().groupToAdvertise; }

void MasterViewController::setGroupToAdvertise(std::shared_ptr<Group> group) {
    state().groupToAdvertise = std::move(group);
}

void MasterViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto& shared = state();
    loadedOrder_ = shared.nextLoaded++;
    shared.loaded.push_back(weakAs<MasterViewController>());
    // The subscription captures a weak pointer, so it does not keep the screen alive, and a screen
    // already gone ignores the post.
    joinRequests_ = platform::NotificationSubscription(
        platform::Environment::current()->notifications, "bluetoothJoinRequested",
        [weak = weakAs<MasterViewController>()](const platform::Notification& notification) {
            if (auto self = weak.lock()) self->bluetoothJoinRequested(notification);
        });
}

void MasterViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    appearedOrder_ = state().nextAppeared++;
}

bool MasterViewController::handlesJoinRequests() const {
    auto& shared = state();
    const MasterViewController* chosen = nullptr;
    for (const auto& weak : shared.loaded) {
        auto screen = weak.lock();
        if (!screen) continue;
        // The pair compares appearance first and uses load order only on a tie. For example, a
        // screen loaded 1st and appeared 3rd beats one loaded 2nd and appeared 2nd, since 3 > 2.
        if (!chosen || std::make_pair(screen->appearedOrder_, screen->loadedOrder_) >
                           std::make_pair(chosen->appearedOrder_, chosen->loadedOrder_)) {
            chosen = screen.get();
        }
    }
    // Forget the screens that are gone.
    shared.loaded.erase(std::remove_if(shared.loaded.begin(), shared.loaded.end(),
                                       [](const auto& weak) { return weak.expired(); }),
                        shared.loaded.end());
    return chosen == this;
}

void MasterViewController::startAdvertising() { GroupAdvertiser::shared().startAdvertising(); }

void MasterViewController::stopAdvertising() { GroupAdvertiser::shared().stopAdvertising(); }

void MasterViewController::bluetoothJoinRequested(const platform::Notification& notification) {
    if (!handlesJoinRequests()) return;
    // A post whose object is not JSON, or lacks the identifier, is looked up as "(null)".
    const auto* payload = std::any_cast<nlohmann::json>(&notification.object);
    const nlohmann::json* objectID = payload ? JSONConversion::member(*payload, "acme-objectID") : nullptr;
    const std::string requesterID = objectID ? JSONConversion::valueText(*objectID) : "(null)";
    auto self = std::static_pointer_cast<MasterViewController>(shared_from_this());
    User::getUserFromID(requesterID, [self](std::shared_ptr<User> requester, Info) {
        // The request is dropped with no message when the requester is not found or no group is to
        // be advertised.
        if (!requester || !getGroupToAdvertise()) return;
        auto me = User::getCurrentUser();
        if (!me) return;
        me->getContactsWithCompletitionHandler([self, requester](std::optional<RecordList<User>> contacts, Info error) {
            // A failed contacts load falls through to asking, as for a stranger.
            if (contacts && !error) {
                for (const auto& contact : *contacts) {
                    if (contact->userID == requester->userID) {
                        self->inviteRequester(requester);
                        return;
                    }
                }
            }
            // Read again after the lookups, since the group to advertise may have changed
            // meanwhile.
            auto group = getGroupToAdvertise();
            if (!group) return;
            const auto question =
                fmt::format("{} wants to join {}", displayNameOf(*requester), group->jDescription.value_or("(null)"));
            auto alert = AlertController::alertControllerWithTitle("join request", question, AlertController::Style::alert);
            alert->addAction(AlertAction::actionWithTitle(platform::ui::Bundle::localizedString("Cancel"),
                                                          AlertAction::Style::cancel,
                                                          [](AlertAction&) { platform::log("Cancel action"); }));
            alert->addAction(AlertAction::actionWithTitle("accept", AlertAction::Style::defaultStyle,
                                                          [self, requester](AlertAction&) { self->inviteRequester(requester); }));
            self->presentViewController(alert, true);
            // The desktop notice goes out only when SystemNotices finds it wanted; the alert is
            // presented either way.
            SystemNotices::joinRequested(group, question);
        });
    });
}

void MasterViewController::inviteRequester(const std::shared_ptr<User>& requester) {
    // The group is read at accept time, not when the request came; with no group, accepting does
    // nothing.
    auto group = getGroupToAdvertise();
    if (!group) return;
    group->inviteUsers({requester}, [](std::int32_t code, Info info) {
        // Only code 1 is logged; any other outcome passes silently.
        if (code == 1) platform::log(info.value_or("(null)"));
    });
}

}  // namespace kelpa
