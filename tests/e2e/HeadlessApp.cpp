/*
 * Builds one self-contained client instance for end-to-end tests, with its own home directory, a
 * main queue on the real clock, HTTP, preferences, push and a radio that may be shared with other
 * instances. Every call into client code goes through inside(), which makes this instance's
 * environment current, so static API calls and User::getCurrentUser() resolve to it. Asynchronous
 * service calls store their outcome in a local flag, and runUntil pumps the given instances'
 * queues until that flag is set or the timeout passes. The constructor must run before launch().
 * The destructor tears down the driver, application, delegate and push service in that order, then
 * drains the queue.
 */
#include "HeadlessApp.h"

#include "SmsOutbox.h"

#include "client/model/Functions.h"
#include "client/model/Group.h"
#include "client/model/User.h"
#include "client/service/API.h"
#include "platform/CurlHttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/WorkerPool.h"
#include "platform/kits/UnconfiguredFacebookKit.h"
#include "platform/kits/UnconfiguredTwitterKit.h"
#include "platform/location/FixStore.h"
#include "platform/location/ManualLocationProvider.h"
#include "platform/push/WebSocketPushService.h"
#include "platform/ui/UrlOpener.h"

#include <algorithm>

namespace kelpa::e2e {

HeadlessApp::HeadlessApp(std::filesystem::path home, std::string serviceURL,
                         std::shared_ptr<platform::SimulatedRadio> radio)
    : home_(std::move(home)) {
    // Created before documentsDirectory points at it, so the client finds the folder already in
    // place.
    std::filesystem::create_directories(home_ / "Documents");
    // Real clock mode means runFor and now() follow wall time, which is why runUntil uses a
    // wall-clock deadline.
    loop_ = std::make_shared<platform::HeadlessMainQueue>(platform::HeadlessMainQueue::ClockMode::Real);
    env_ = std::make_shared<platform::Environment>();
    env_->mainQueue = loop_;
    env_->workers = std::make_shared<platform::WorkerPool>();
    env_->http = std::make_shared<platform::CurlHttpClient>();
    env_->preferences = std::make_shared<platform::Preferences>(home_ / "preferences.json");
    env_->notifications = std::make_shared<platform::NotificationCenter>();
    env_->facebook = std::make_shared<platform::UnconfiguredFacebookKit>();
    env_->twitter = std::make_shared<platform::UnconfiguredTwitterKit>();
    env_->bluetooth = std::move(radio);
    env_->location = std::make_shared<platform::ManualLocationProvider>();
    env_->urlOpener = std::make_shared<platform::ui::RecordingUrlOpener>();
    env_->strings = {{"Cancel", "Cancel"}};
    env_->documentsDirectory = home_ / "Documents";
    env_->fixStore = platform::FixStore::open(home_ / "fixes.sqlite");
    // Lines arrive through the environment. The mutex is the same one logLines() holds while it
    // copies.
    env_->logSink = [this](std::string_view line) {
        std::lock_guard lock(logMutex_);
        log_.emplace_back(line);
    };
    // Both the base URL and the push service are set up with this instance's environment current.
    // The two lambdas read API and Functions state later, each time the push service calls them.
    inside([&] {
        API::setServiceBaseURL(serviceURL);
        platform::WebSocketPushService::Options options;
        // The reconnect wait starts at 100 ms and doubles at most up to 1 s, keeping reconnect
        // waits short under the real clock.
        options.initialBackoff = std::chrono::milliseconds(100);
        options.maximumBackoff = std::chrono::seconds(1);
        env_->push = std::make_shared<platform::WebSocketPushService>([] { return API::serviceBaseURL(); },
                                                                      [] { return Functions::getUUID(); },
                                                                      env_->preferences, options);
    });
}

HeadlessApp::~HeadlessApp() {
    // The driver goes first because it was built on the delegate's window. runUntilIdle then
    // drains whatever the resets posted, while this environment is still current.
    inside([&] {
        driver_.reset();
        application_.reset();
        delegate_.reset();
        env_->push.reset();
        loop_->runUntilIdle();
    });
}

void HeadlessApp::launch() {
    inside([&] {
        delegate_ = std::make_shared<AppDelegate>();
        application_ = std::make_shared<platform::ui::Application>(delegate_);
        platform::ui::Application::launch(application_);
        // Created only after Application::launch, so the delegate's window exists by then.
        driver_ = std::make_unique<platform::ui::Driver>(delegate_->window());
    });
}

void HeadlessApp::pump(std::chrono::milliseconds slice) {
    inside([&] { loop_->runFor(slice); });
}

std::vector<std::string> HeadlessApp::logLines() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

// Matches whole lines exactly, against a copy taken under the lock.
bool HeadlessApp::logged(const std::string& line) const {
    auto lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool HeadlessApp::signUp(const std::string& name, const std::string& number, const std::string& outbox) {
    bool registered = false;
    inside([&] {
        auto user = std::make_shared<User>();
        user->displayName = name;
        API::registerNewUser(user, name + "@example.org", Functions::getHashedStringFromString("secret " + name),
                             [&](std::int32_t) { registered = true; });
    });
    if (!runUntil({this}, [&] { return registered; })) return false;
    if (!inside([] { return User::getCurrentUser() != nullptr; })) return false;
    const bool verified = verifyPhoneAndCompleteRegistration(number, outbox);
    // The user is forgotten whether or not verification succeeded.
    inside([] { User::setCurrentUser(nullptr); });
    return verified;
}

bool HeadlessApp::verifyPhoneAndCompleteRegistration(const std::string& number, const std::string& outbox) {
    std::optional<bool> sent;
    inside([&] { API::sendSMS("", number, [&](std::int32_t code) { sent = code == 0; }); });
    if (!runUntil({this}, [&] { return sent.has_value(); }) || !*sent) return false;
    // The code comes from the outbox file. Nothing found means failure, without contacting the
    // service again.
    const auto code = testing::SmsOutbox::lastCodeTo(outbox, number);
    if (!code) return false;
    std::optional<bool> done;
    inside([&] {
        auto me = User::getCurrentUser();
        // void(...) assigns the flag and returns from a lambda whose return type is void.
        if (!me) return void(done = false);
        // me is captured by value, so the user stays alive until the callbacks run. Completion is
        // attempted only once the phone number was saved.
        me->updatePhoneNumber(number, *code, [&, me](std::int32_t saved, Info) {
            if (saved != 0) return void(done = false);
            me->updateRegistrationCompleted(true, [&](std::int32_t completed, Info) { done = completed == 0; });
        });
    });
    return runUntil({this}, [&] { return done.has_value(); }) && *done;
}

std::shared_ptr<Group> HeadlessApp::createGroup(const std::string& description, std::int32_t travelMode,
                                                const std::vector<std::shared_ptr<User>>& invited) {
    std::optional<bool> done;
    auto group = std::make_shared<Group>();
    inside([&] {
        group->jDescription = description;
        group->GroupType = travelMode;
        // Times come from the main queue's clock, so the group window is open when it is created.
        const auto now = platform::Environment::current()->mainQueue->now();
        group->startTime = now - std::chrono::hours(1);
        group->endTime = now + std::chrono::hours(6);
        Group::newGroup(group, invited, {}, [&](std::int32_t code, Info, Info, Info) { done = code == 0; });
    });
    // Returns the same object handed to newGroup. It is null on refusal or timeout.
    return runUntil({this}, [&] { return done.has_value(); }) && *done ? group : nullptr;
}

bool HeadlessApp::runUntil(const std::vector<HeadlessApp*>& apps, const std::function<bool()>& condition,
                           std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is checked first, so one that already holds returns true even with a zero
    // timeout.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Each round pumps every app for its default 5 ms slice. The deadline is only checked
        // between rounds.
        for (auto* app : apps) app->pump();
    }
    return true;
}

}  // namespace kelpa::e2e
