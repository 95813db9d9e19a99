/*
 * Drives the app's lifecycle. At launch it either logs in with the stored user ID, showing a
 * launch screen meanwhile, or goes straight to authentication. It then registers for remote
 * notifications and starts the environment's kits. The token callback hands the token to Device,
 * and each push's action number becomes a named post on the notification center. On termination it
 * unjoins the joined group.
 */
#include "client/app/AppDelegate.h"

#include "client/app/LaunchViewController.h"
#include "client/app/MainStoryboard.h"
#include "client/app/ScreenSupport.h"
#include "client/app/SystemNotices.h"
#include "client/model/Device.h"
#include "client/model/Group.h"
#include "client/model/KelpaDefaults.h"
#include "client/model/User.h"
#include "client/service/API.h"
#include "client/service/JSONConversion.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/kits/CrashKit.h"
#include "platform/kits/FacebookKit.h"
#include "platform/kits/TwitterKit.h"
#include "platform/ui/Application.h"

namespace kelpa {

using platform::log;
namespace ui = platform::ui;

namespace {
// All three notification types, used by both registration paths.
constexpr int kAllNotificationTypes = ui::Application::badge | ui::Application::sound | ui::Application::alert;
}  // namespace

// The storyboard is installed before launch, so that mainScreen lookups can find their screens.
AppDelegate::AppDelegate() : window_(std::make_shared<ui::Window>()) { MainStoryboard::install(); }

bool AppDelegate::didFinishLaunchingWithOptions(ui::Application& application, const ui::LaunchOptions& options) {
    auto env = platform::Environment::current();
    // With a stored user ID, login is asynchronous and the launch screen shows until it answers.
    if (auto userID = KelpaDefaults::getUserID()) {
        window_->setRootViewController(std::make_shared<LaunchViewController>());
        // The captured self keeps the delegate alive until the login reply arrives.
        auto self = shared_from_this();
        API::loginUserWithUserID(*userID, [self](std::int32_t code, std::shared_ptr<User> user) {
            log("try to login with id");
            if (code == 0 && user) {
                log("successfully logged in");
                // registrationCompleted chooses between the tabs and phone verification. If the
                // screen lookup fails, the launch screen stays.
                auto root = ScreenSupport::mainScreen(user->registrationCompleted ? "Tabs" : "PhoneVerificationViewController");
                if (root) self->window_->setRootViewController(root);
                return;
            }
            // Code 2 logs both lines and then falls back to authentication like any other failure.
            if (code == 2) log("user not exists");
            log("other error");
            // The stored identifier stays: the service may only have been out of reach.
            self->continueWithAuthProcess();
        });
    } else {
        continueWithAuthProcess();
    }
    // Registration runs right away, without waiting for the login to answer.
    registerForRemoterNotifications(application);
    // The crash reporting and Twitter kits start together.
    if (env->twitter) env->twitter->start();
    if (env->crashKit) env->crashKit->start();
    // The facebook kit's answer becomes the launch result; without that kit the result is true.
    return env->facebook ? env->facebook->didFinishLaunchingWithOptions(options) : true;
}

void AppDelegate::registerForRemoterNotifications(ui::Application& application) {
    // Version 8.0 and above registers settings and then remote notifications. Earlier versions use
    // the single call with types.
    if (ScreenSupport::systemVersion() >= 8.0) {
        application.registerUserNotificationSettings(kAllNotificationTypes);
        application.registerForRemoteNotifications();
    } else {
        application.registerForRemoteNotificationTypes(kAllNotificationTypes);
    }
}

void AppDelegate::continueWithAuthProcess() {
    log("continue with social/email login process");
    // If the screen lookup fails, the current root view stays.
    if (auto auth = ScreenSupport::mainScreen("AuthViewControllerNav")) window_->setRootViewController(auth);
}

void AppDelegate::applicationDidBecomeActive(ui::Application&) {
    if (auto& facebook = platform::Environment::current()->facebook) facebook->activateApp();
}

void AppDelegate::applicationWillTerminate(ui::Application&) {
    auto joined = Group::getJoinedGroup();
    if (!joined) return;
    joined->unjoinWithCompletitionHandler([](std::int32_t, Info info) {
        // Logs only when the unjoin reply carries no info.
        if (!info) log("unjoined");
    });
}

bool AppDelegate::openURL(ui::Application&, const std::string& url, const std::string& sourceApplication,
                          const nlohmann::json& annotation) {
    auto& facebook = platform::Environment::current()->facebook;
    // false when the environment has no facebook kit.
    return facebook && facebook->openURL(url, sourceApplication, annotation);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(ui::Application&, const std::string& deviceToken) {
    Device::updateDeviceToken(deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(ui::Application&, const std::string& error) {
    log("Failed To Register For Remote Notifications With Error: " + error);
}

void AppDelegate::didReceiveRemoteNotification(ui::Application&, const nlohmann::json& userInfo) {
    log("-[AppDelegate application:didReceiveRemoteNotification:]..userInfo=" + userInfo.dump());
    routeRemoteNotification(userInfo);
}

void AppDelegate::routeRemoteNotification(const nlohmann::json& userInfo) {
    auto& notifications = platform::Environment::current()->notifications;
    // Action numbers other than the six listed are ignored.
    switch (JSONConversion::integer(userInfo, "acme-action")) {
        case 601:
            notifications->post("reloadChat");
            log("RELOAD_CHAT");
            // A chat push also shows a system notice.
            SystemNotices::chatMessagePushed(userInfo);
            break;
        case 301:
            notifications->post("reloadMembers");
            log("RELOAD_MEMBERS");
            break;
        case 302:
            // This and the later posts pass the payload on to observers; reloadChat and
            // reloadMembers carry no payload.
            notifications->post("bluetoothJoinRequested", userInfo);
            log("BLUETOOTH_JOIN_REQUESTED");
            break;
        case 303:
            notifications->post("positionsPushed", userInfo);
            break;
        case 304:
            notifications->post("viewersPushed", userInfo);
            break;
        case 305:
            notifications->post("tripEventPushed", userInfo);
            break;
        default:
            break;
    }
}

}  // namespace kelpa
