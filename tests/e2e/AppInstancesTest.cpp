// Two installations of the application, without a renderer, against the real kelpa-server on
// loopback and one simulated radio: one goes through the whole onboarding and leads a group it
// advertises; the other signs in, finds the group nearby and asks to join; the leader accepts.
#include "HeadlessApp.h"
#include "SmsOutbox.h"

#include "client/app/TabPlaceholderViewController.h"
#include "client/bluetooth/MasterViewController.h"
#include "client/model/Functions.h"
#include "client/model/Group.h"
#include "client/model/KelpaDefaults.h"
#include "client/model/Member.h"
#include "client/model/User.h"
#include "client/service/API.h"
#include "platform/Image.h"
#include "platform/bluetooth/CentralManager.h"
#include "platform/bluetooth/CentralManagerDelegate.h"
#include "platform/ui/ViewController.h"
#include "tests/server/TripFixture.h"

#include <gtest/gtest.h>


namespace kelpa::e2e {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A phone nearby that scans for groups and asks to join the first one it hears.
class GroupScanner : public platform::CentralManagerDelegate, public std::enable_shared_from_this<GroupScanner> {
public:
    // The central manager gets only a weak reference to the scanner, so the scanner must already
    // be owned by a shared_ptr before start runs, as make_shared does in the test. Scanning with
    // nullopt hears every advertisement; didDiscoverPeripheral does the filtering.
    void start() {
        central = platform::CentralManager::initWithDelegate(weak_from_this());
        central->scanForPeripheralsWithServices(std::nullopt);
    }
    void centralManagerDidUpdateState(platform::CentralManager&) override {}
    void didDiscoverPeripheral(platform::CentralManager&, const platform::Peripheral&,
                               const platform::AdvertisementData& data, int) override {
        // An advertisement counts only if it has service UUIDs, a textual local name, and the
        // fixed service UUID somewhere in the UUID description; the local name is then used as the
        // group ID.
        auto uuids = data.find(platform::CBAdvertisementDataServiceUUIDsKey);
        auto name = data.find(platform::CBAdvertisementDataLocalNameKey);
        if (uuids == data.end() || name == data.end() || !name->second.text()) return;
        if (uuids->second.description().find("7B0FCD68-A8DE-4A6A-A62E-5344074F3D01") == std::string::npos) return;
        // Only the first match is acted on. Once `found` is set, later advertisements are ignored,
        // so a single join request goes out even though the radio keeps delivering them.
        if (found) return;
        found = *name->second.text();
        // The shared self keeps the scanner alive through the group lookup and the join answer,
        // which both arrive asynchronously.
        auto self = shared_from_this();
        Group::getGroupFromID(*found, [self](std::shared_ptr<Group> group, Info) {
            // If the lookup fails, `asked` stays false and the test's runUntil on it fails.
            if (!group) return;
            group->requestGroupJoin([self](Info info) {
                self->asked = true;
                self->answer = info;
            });
        });
    }

    // Kept here because the scanner owns its central manager; releasing it would end the scan.
    std::shared_ptr<platform::CentralManager> central;
    std::optional<std::string> found;
    bool asked = false;
    // Set together with `asked`; the test expects it to equal nullopt.
    Info answer;
};

// Both installations share one SimulatedRadio, so Ann's advertising reaches Bob's scan. Each
// installation gets its own directory, named after the person, under the server database's
// directory.
class AppInstances : public server::testing::ServerFixture {
protected:
    std::string serviceURL() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
    std::unique_ptr<HeadlessApp> app(const std::string& name) {
        return std::make_unique<HeadlessApp>(std::filesystem::path(database->directory()) / name, serviceURL(), radio);
    }
    std::shared_ptr<platform::SimulatedRadio> radio = std::make_shared<platform::SimulatedRadio>();
};

TEST_P(AppInstances, OnboardingThenAJoinRequestOverBluetoothAcceptedByTheLeader) {
    auto ann = app("ann");
    auto bob = app("bob");
    const std::vector<HeadlessApp*> both{ann.get(), bob.get()};
    // The frontmost class is read inside the instance. waitFor pumps both apps, so the other
    // installation and the server replies keep moving while one is awaited.
    auto front = [](HeadlessApp& who) { return who.inside([&] { return who.driver().frontmostClass(); }); };
    auto waitFor = [&](HeadlessApp& who, const std::string& screen) {
        return HeadlessApp::runUntil(both, [&] { return front(who) == screen; });
    };

    // Ann: registration, phone verification with the texted code, profile, then the tabs.
    ann->launch();
    ASSERT_TRUE(waitFor(*ann, "AuthViewController"));
    ann->inside([&] {
        auto& d = ann->driver();
        d.tap("registration");
        d.type("displayName", "Ann");
        d.type("email", "ann@example.org");
        d.type("password", "secret Ann");
        d.tap("registrate");
    });
    ASSERT_TRUE(waitFor(*ann, "PhoneVerificationViewController"));
    ann->inside([&] {
        ann->driver().type("phoneNumber", "0170 1111111");
        ann->driver().tap("sendVerificationCode");
    });
    // The verify button becomes enabled only after the code request has been answered. Only then
    // is the texted code looked up in the server's outbox, under the number in international form.
    ASSERT_TRUE(HeadlessApp::runUntil(both, [&] { return ann->inside([&] { return ann->driver().isEnabled("verifyButton"); }); }));
    const auto code = testing::SmsOutbox::lastCodeTo(server->outboxPath(), "+491701111111");
    ASSERT_TRUE(code);
    ann->inside([&] {
        ann->driver().type("verificationCode", *code);
        ann->driver().tap("verifyButton");
    });
    ASSERT_TRUE(waitFor(*ann, "ProfileSetupViewController"));
    // A 64×64 picture with four bytes per pixel, every byte 180, for the library picker.
    auto picture = std::make_shared<platform::Image>(platform::Image{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 180)});
    ann->inside([&] {
        ann->driver().tap("selectFromLibrary");
        ann->driver().pickImage(picture);
    });
    // The profile step goes on once the upload is logged or the status view is hidden, whichever
    // comes first.
    ASSERT_TRUE(HeadlessApp::runUntil(both, [&] { return ann->logged("Profile Image successfully Uploaded") ||
                                                         ann->inside([&] { return !ann->driver().isVisible("status"); }); }));
    ann->inside([&] {
        ann->driver().type("displayname", "Ann A.");
        ann->driver().tap("finish");
    });
    ASSERT_TRUE(waitFor(*ann, "MapViewController"));
    const auto annID = ann->inside([] { return User::getCurrentUser()->userID.value_or(""); });
    ASSERT_FALSE(annID.empty());
    // The stored user ID must match the signed-in user, so a later launch can sign Ann in again.
    EXPECT_EQ(ann->inside([] { return KelpaDefaults::getUserID(); }), annID);

    // Ann leads a group and makes it findable nearby.
    auto tour = ann->createGroup("Alps tour", 2);
    ASSERT_TRUE(tour);
    ann->inside([&] {
        auto* screen = dynamic_cast<MasterViewController*>(ann->driver().frontmost());
        ASSERT_TRUE(screen);
        // Advertising is stopped and started again after the group is set, so the new group is
        // what goes on air. The "BL on" log line confirms it.
        MasterViewController::setGroupToAdvertise(tour);
        screen->stopAdvertising();
        screen->startAdvertising();
    });
    ASSERT_TRUE(HeadlessApp::runUntil(both, [&] { return ann->logged("BL on"); }));

    // Bob has an account already and signs in on the sign-in screen.
    bob->inside([&] {
        // Bob's account is made through the service API rather than the screens. His phone is then
        // verified and the registration completed.
        auto user = std::make_shared<User>();
        user->displayName = "Bob";
        API::registerNewUser(user, "bob@example.org", Functions::getHashedStringFromString("secret Bob"),
                             [](std::int32_t) {});
    });
    ASSERT_TRUE(HeadlessApp::runUntil(both, [&] { return bob->inside([] { return User::getCurrentUser() != nullptr; }); }));
    ASSERT_TRUE(bob->verifyPhoneAndCompleteRegistration("+491702222222", server->outboxPath()));
    // Clearing the current user and the stored ID signs Bob out. His launch therefore opens on the
    // sign-in screen instead of signing him in.
    bob->inside([] {
        User::setCurrentUser(nullptr);
        KelpaDefaults::removeUserID();
    });
    bob->launch();
    ASSERT_TRUE(waitFor(*bob, "AuthViewController"));
    bob->inside([&] {
        bob->driver().type("email", "bob@example.org");
        bob->driver().type("password", "secret Bob");
        bob->driver().tap("login");
    });
    ASSERT_TRUE(waitFor(*bob, "MapViewController"));

    // Bob's phone hears the group and asks to join; the service relays it to Ann.
    auto scanner = bob->inside([] {
        auto s = std::make_shared<GroupScanner>();
        s->start();
        return s;
    });
    ASSERT_TRUE(HeadlessApp::runUntil(both, [&] { return scanner->asked; }));
    EXPECT_EQ(scanner->found, tour->groupID);
    EXPECT_EQ(scanner->answer, std::nullopt);

    // Ann is asked (Bob is no contact of hers) and accepts.
    ASSERT_TRUE(HeadlessApp::runUntil(both, [&] { return ann->inside([&] { return ann->driver().alert() != nullptr; }); }));
    EXPECT_TRUE(ann->logged("BLUETOOTH_JOIN_REQUESTED"));
    ann->inside([&] {
        EXPECT_EQ(ann->driver().alertTitle(), "join request");
        EXPECT_EQ(ann->driver().alertMessage(), "Bob wants to join Alps tour");
        ann->driver().chooseAlertAction("accept");
    });

    // Bob is a member now.
    bool bobIsMember = false;
    bool loading = false;
    // Each poll starts at most one members load; `loading` blocks a second load while one is in
    // flight. A failed load yields an empty list and clears `loading`, so the next poll tries
    // again until Bob appears.
    ASSERT_TRUE(HeadlessApp::runUntil(both, [&] {
        if (!bobIsMember && !loading) {
            loading = true;
            ann->inside([&] {
                tour->loadMembersWithCompletitionHandler(
                    [&](std::optional<RecordList<Member>> members, Info) {
                        for (const auto& member : members.value_or(RecordList<Member>{})) {
                            if (member->user && member->user->displayName == "Bob") bobIsMember = true;
                        }
                        loading = false;
                    },
                    true);
            });
        }
        return bobIsMember;
    }));
}

// Run only against the sqlite engine; engineName gives each instance its name.
INSTANTIATE_TEST_SUITE_P(Engines, AppInstances, ::testing::Values("sqlite"), server::testing::engineName);

}  // namespace
}  // namespace kelpa::e2e
