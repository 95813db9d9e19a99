/*
 * Keeps the environment's one running Application and carries events to its delegate. `launch`
 * records the application in an environment-local slot, then tells the delegate that launching
 * finished and that it became active. `registerForRemoteNotifications` sends push results to the
 * delegate through a `PushRelay`, or reports a failure when the environment has no push service.
 * `setActive` and `terminate` ignore repeated calls, and they hold a strong reference to the
 * application while the delegate runs.
 */
#include "platform/ui/Application.h"

#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/push/PushService.h"
#include "platform/ui/UrlOpener.h"

namespace kelpa::platform::ui {

namespace {
// The slot is weak, so the environment never keeps the application alive; `sharedApplication`
// returns none once the last owner lets go.
struct Running {
    std::weak_ptr<Application> application;
};
}  // namespace

// Passes what the push service says on to the delegate.
class Application::PushRelay : public PushReceiver {
public:
    // The application must already be owned by a `shared_ptr`, or `weak_from_this` is empty and
    // the relay forwards nothing.
    explicit PushRelay(Application& application) : application_(application.weak_from_this()) {}

    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenBytes) override {
        if (auto app = application_.lock()) app->delegate_->didRegisterForRemoteNotificationsWithDeviceToken(*app, tokenBytes);
    }
    void didFailToRegisterForRemoteNotificationsWithError(const std::string& error) override {
        if (auto app = application_.lock()) app->delegate_->didFailToRegisterForRemoteNotificationsWithError(*app, error);
    }
    void didReceiveRemoteNotification(const nlohmann::json& payload) override {
        if (auto app = application_.lock()) app->delegate_->didReceiveRemoteNotification(*app, payload);
    }

private:
    std::weak_ptr<Application> application_;
};

Application::Application(std::shared_ptr<ApplicationDelegate> delegate) : delegate_(std::move(delegate)) {}

Application::~Application() = default;

bool Application::launch(const std::shared_ptr<Application>& application, const LaunchOptions& options) {
    // Recorded before the delegate is called, so `sharedApplication` already works inside
    // `didFinishLaunchingWithOptions`.
    Environment::current()->local<Running>().application = application;
    const bool result = application->delegate_->didFinishLaunchingWithOptions(*application, options);
    // Set before `applicationDidBecomeActive`, so `isActive` is true inside it, and a later
    // `setActive(true)` sends nothing.
    application->active_ = true;
    application->delegate_->applicationDidBecomeActive(*application);
    return result;
}

std::shared_ptr<Application> Application::sharedApplication() {
    return Environment::current()->local<Running>().application.lock();
}

void Application::registerForRemoteNotifications() {
    auto& push = Environment::current()->push;
    // Made once and kept here, so later calls reuse the same relay and this member keeps it alive.
    if (!pushRelay_) pushRelay_ = std::make_shared<PushRelay>(*this);
    if (!push) {
        // No push service on this device: said the way a refused registration is.
        auto mainQueue = Environment::current()->mainQueue;
        // Posted rather than called directly, so the failure reaches the delegate later on the
        // main queue, as a service's answer would; an application destroyed in the meantime hears
        // nothing.
        mainQueue->post([weak = weak_from_this()] {
            if (auto app = weak.lock()) {
                app->delegate_->didFailToRegisterForRemoteNotificationsWithError(
                    *app, "push notifications are not available");
            }
        });
        return;
    }
    push->registerForRemoteNotifications(pushRelay_);
}

void Application::registerForRemoteNotificationTypes(int types) {
    notificationTypes_ = types;
    registerForRemoteNotifications();
}

bool Application::openURL(const std::string& url) {
    auto& opener = Environment::current()->urlOpener;
    if (!opener) {
        log("no application can open " + url);
        return false;
    }
    return opener->openURL(url);
}

void Application::setActive(bool active) {
    // A repeated state sends nothing, so the delegate only sees real changes.
    if (active_ == active) return;
    active_ = active;
    // Holds the application alive while the delegate runs, even if the delegate drops the last
    // other reference.
    auto keep = shared_from_this();
    if (active) delegate_->applicationDidBecomeActive(*this);
    else delegate_->applicationWillResignActive(*this);
}

void Application::terminate() {
    // Only the first call reaches the delegate.
    if (terminating_) return;
    terminating_ = true;
    auto keep = shared_from_this();
    delegate_->applicationWillTerminate(*this);
}

}  // namespace kelpa::platform::ui
