/*
 * Builds a whole application for tests. The constructor plugs shared fakes into the test
 * environment: social kits, push, radio, location, URL opener and clipboard. launch() then creates
 * the delegate, application and UI driver and settles the clock. The helper methods read back what
 * the fake HTTP client recorded. The fakes are public members, so tests can script them before or
 * after launch, while delegate, application and driver stay null until launch() runs. ScanProbe is
 * a separate central-manager delegate that records the name and service list of each advertisement
 * it discovers.
 */
#pragma once

#include "TestEnvironment.h"

#include "client/app/AppDelegate.h"
#include "client/model/User.h"
#include "platform/bluetooth/CentralManager.h"
#include "platform/bluetooth/CentralManagerDelegate.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "platform/Preferences.h"
#include "platform/kits/FakeFacebookKit.h"
#include "platform/kits/FakeTwitterKit.h"
#include "platform/location/ManualLocationProvider.h"
#include "platform/push/ScriptedPushService.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/MemoryClipboard.h"
#include "platform/ui/UrlOpener.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace kelpa::testing {

using json = nlohmann::json;

// A whole application on the scripted transport and the virtual clock, with fake kits, a
// scripted push service, a simulated radio and a hand-fed location source. Nothing is
// launched until launch() is called.
class AppFixture {
public:
    // The body runs after every member initialiser, so each fake is already made when its pointer
    // is copied into the environment. The environment and the fixture then share ownership, and a
    // test scripting the fixture's handle scripts the same object the app uses.
    AppFixture() {
        auto& env = t.env();
        env.facebook = facebook;
        env.twitter = twitter;
        env.push = push;
        env.bluetooth = radio;
        env.location = location;
        env.urlOpener = urls;
        env.clipboard = std::make_shared<platform::ui::MemoryClipboard>();
        env.strings = {{"Cancel", "Cancel"}};
    }
    ~AppFixture() {
        // Screens and managers go before the environment they were made in.
        driver.reset();
        application.reset();
        delegate.reset();
        // Settling after the resets lets work still queued on the virtual clock finish while t is
        // alive. Members are destroyed in reverse order and t is declared first, so it outlives
        // everything else here.
        t.settle();
    }

    // Starts the application and lets start-up's requests come back.
    void launch() {
        // Each call makes a fresh delegate, and calling launch() again replaces delegate,
        // application and driver together.
        delegate = std::make_shared<AppDelegate>();
        application = std::make_shared<platform::ui::Application>(delegate);
        launchResult = platform::ui::Application::launch(application);
        // The driver is built from the delegate's window once launch has run, so front(),
        // uploads() and tests using driver need launch() first.
        driver = std::make_unique<platform::ui::Driver>(delegate->window());
        t.settle();
    }

    // A stored sign-in and the reply its action 101 will get.
    void storeSignIn(const std::string& userID, std::optional<json> reply) {
        // Only the preference is written unconditionally; a reply is queued for action 101 only
        // when one is given.
        t.env().preferences->set("kUserID", userID);
        if (reply) t.http().queueJSONForAction(101, *reply);
    }

    // Returns a user record in the service's shape, with flags sent as 0 or 1. completed defaults
    // to true, so only onboarding tests pass false. Every user built here gets the same phone
    // number.
    static json userJSON(const std::string& id, const std::string& name, bool completed = true) {
        return {{"userID", id}, {"displayName", name}, {"phoneNumber", "+4917012345"},
                {"registrationFromSocial", 0}, {"registrationCompleted", completed ? 1 : 0}};
    }

    // The front-most screen as its class.
    template <class T>
    T* front() const {
        // Yields null when nothing is in front or the front screen is not a T, because
        // dynamic_cast of a null or mismatched pointer gives null.
        return dynamic_cast<T*>(driver->frontmost());
    }

    // Picture uploads go out as multipart bodies, not forms.
    size_t uploads() {
        size_t count = 0;
        for (const auto& request : t.http().requests()) {
            // In a multipart body each field is a part whose name header is followed by a blank
            // line and then the value. The action 108 therefore appears as this exact byte run,
            // and form-encoded requests are never counted.
            if (request.body.find("name=\"action\"\r\n\r\n108\r\n") != std::string::npos) ++count;
        }
        return count;
    }
    size_t sent(int action) { return t.http().formsForAction(action).size(); }
    std::optional<std::string> field(int action, const std::string& key, size_t index = 0) {
        auto forms = t.http().formsForAction(action);
        // An index past the recorded forms gives nullopt instead of failing, so tests can still
        // compare with an expected value when fewer requests went out.
        if (index >= forms.size()) return std::nullopt;
        return platform::FakeHttpClient::field(forms[index], key);
    }

    // Declared first so it is constructed before the fakes and destroyed after every other member.
    TestEnvironment t;
    std::shared_ptr<platform::FakeFacebookKit> facebook = std::make_shared<platform::FakeFacebookKit>();
    std::shared_ptr<platform::FakeTwitterKit> twitter = std::make_shared<platform::FakeTwitterKit>();
    std::shared_ptr<platform::ScriptedPushService> push = std::make_shared<platform::ScriptedPushService>();
    std::shared_ptr<platform::SimulatedRadio> radio = std::make_shared<platform::SimulatedRadio>();
    std::shared_ptr<platform::ManualLocationProvider> location = std::make_shared<platform::ManualLocationProvider>();
    std::shared_ptr<platform::ui::RecordingUrlOpener> urls = std::make_shared<platform::ui::RecordingUrlOpener>();
    std::shared_ptr<AppDelegate> delegate;
    std::shared_ptr<platform::ui::Application> application;
    std::unique_ptr<platform::ui::Driver> driver;
    // Holds what Application::launch returned, and stays false until launch() is called.
    bool launchResult = false;
};

// A nearby phone scanning for every advertiser on the fixture's radio.
class ScanProbe : public platform::CentralManagerDelegate, public std::enable_shared_from_this<ScanProbe> {
public:
    // Needs the probe to be owned by a shared_ptr already, or weak_from_this is empty. The manager
    // only gets a weak reference back to its delegate.
    void start() {
        central = platform::CentralManager::initWithDelegate(weak_from_this());
        // Passing nullopt instead of a service list reports every advertiser.
        central->scanForPeripheralsWithServices(std::nullopt);
    }
    void centralManagerDidUpdateState(platform::CentralManager&) override {}
    void didDiscoverPeripheral(platform::CentralManager&, const platform::Peripheral&,
                               const platform::AdvertisementData& data, int) override {
        auto name = data.find(platform::CBAdvertisementDataLocalNameKey);
        auto uuids = data.find(platform::CBAdvertisementDataServiceUUIDsKey);
        // Each discovery appends one entry to both vectors, using an empty string for a missing
        // name or service list, so names[i] and services[i] always describe the same
        // advertisement.
        names.push_back(name != data.end() && name->second.text() ? *name->second.text() : "");
        services.push_back(uuids != data.end() ? uuids->second.description() : "");
    }

    std::shared_ptr<platform::CentralManager> central;
    std::vector<std::string> names;
    std::vector<std::string> services;
};

}  // namespace kelpa::testing
