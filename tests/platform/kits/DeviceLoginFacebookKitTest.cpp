// The Facebook kit's device login against a loopback Graph API: the code on the kit's screen,
// polling on the virtual clock until the person confirms, the account read with the token, and
// every other ending (refused, expired, cancelled, no answer) with the person told why.
#include "SocialKitFixture.h"

#include "platform/kits/DeviceLoginFacebookKit.h"
#include "platform/kits/SocialKits.h"
#include "platform/kits/UnconfiguredFacebookKit.h"

#include <chrono>
#include <functional>

namespace kelpa::platform {
namespace {

using namespace std::chrono_literals;
using testing::FakeSocialSignIn;
using State = FakeSocialSignIn::CodeState;

// Each test gets a fresh kit built from the fixture's Facebook settings. The fixture supplies the
// fake, the UI driver, the browser and the environment whose loop the tests advance.
class DeviceLoginFacebookKitTest : public SocialKitFixture {
protected:
    void SetUp() override {
        SocialKitFixture::SetUp();
        kit = std::make_shared<DeviceLoginFacebookKit>(settings().facebook, 5s);
    }
    // Starts a login and waits until its code is on screen.
    void logIn() {
        // The handler counts its calls so tests can check that it runs exactly once; result and
        // error keep their last values, so a test that logs in again must reset them first.
        kit->logInWithReadPermissions({"public_profile", "email"}, [this](auto result, auto error) {
            ++handled;
            this->result = result;
            this->error = error;
        });
        // settle lets the start request finish and the code screen appear. ASSERT inside this
        // helper returns only from logIn, so the calling test goes on after a failure here.
        environment.settle();
        ASSERT_EQ(driver.frontmostClass(), "FacebookDeviceLoginViewController");
    }

    std::shared_ptr<DeviceLoginFacebookKit> kit;
    int handled = 0;
    std::optional<FacebookLoginResult> result;
    std::optional<std::string> error;
};

TEST_F(DeviceLoginFacebookKitTest, TheConfirmedCodeSignsInAndTheTokenReadsTheAccount) {
    fake.facebookAccount("10001", "Fay Book");
    logIn();
    // One login asks the fake for exactly one user code, and the screen must show it verbatim.
    ASSERT_EQ(fake.userCodes().size(), 1u);
    EXPECT_EQ(driver.text("userCode"), fake.userCodes()[0]);
    EXPECT_EQ(driver.text("verificationURI"), fake.url() + "/device");
    // Tapping openBrowser hands the fake's verification address to the fixture's browser, which
    // lists every address it was given.
    ASSERT_TRUE(driver.tap("openBrowser"));
    EXPECT_EQ(browser->opened, std::vector<std::string>{fake.url() + "/device"});

    // Not confirmed yet: the kit keeps asking, once a second as told.
    environment.loop().runFor(3s);
    // Three seconds at one poll a second make three polls, all still pending, so the handler has
    // not run.
    EXPECT_EQ(fake.polls(), 3);
    EXPECT_EQ(handled, 0);
    // Once confirmed, the next poll one second later picks it up; settle then lets the remaining
    // requests and the screen's dismissal finish.
    fake.answerCode(State::confirmed);
    environment.loop().runFor(1s);
    environment.settle();

    ASSERT_EQ(handled, 1);
    EXPECT_FALSE(error);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isCancelled);
    // Both permissions are granted because the account was set up without the third argument; the
    // declining test below passes false.
    EXPECT_EQ(result->grantedPermissions, (std::set<std::string>{"public_profile", "email"}));
    ASSERT_TRUE(kit->currentAccessToken());
    EXPECT_EQ(kit->currentAccessToken()->userID, "10001");
    // The result carries the same token the kit now holds as its current one.
    EXPECT_EQ(result->token, kit->currentAccessToken());
    EXPECT_NE(driver.frontmostClass(), "FacebookDeviceLoginViewController");
    EXPECT_FALSE(driver.alert());

    // What sign-in asks next, with the token.
    nlohmann::json profile;
    // Starts out non-empty so that the check below proves the callback ran and cleared it.
    std::optional<std::string> graphError = "untouched";
    kit->startGraphRequest({"10001", {}}, [&](auto json, auto e) {
        profile = json;
        graphError = e;
    });
    environment.settle();
    EXPECT_EQ(graphError, std::nullopt);
    EXPECT_EQ(profile.value("name", ""), "Fay Book");
    EXPECT_EQ(profile.value("id", ""), "10001");
    // A nested path keeps its slash.
    kit->startGraphRequest({"10001/permissions", {}}, [&](auto json, auto e) {
        profile = json;
        graphError = e;
    });
    environment.settle();
    EXPECT_EQ(graphError, std::nullopt);
    EXPECT_EQ(profile["data"].size(), 1u) << profile.dump();
    // fetchPicture returns the fake's fixed picture bytes directly, with no callback.
    EXPECT_EQ(kit->fetchPicture("10001"), FakeSocialSignIn::picture());

    // The poll count is taken before logout, so the ten seconds after it show that no polling
    // resumes.
    const auto pollsBefore = fake.polls();
    kit->logOut();
    EXPECT_FALSE(kit->currentAccessToken());
    environment.loop().runFor(10s);
    EXPECT_EQ(fake.polls(), pollsBefore);
}

TEST_F(DeviceLoginFacebookKitTest, DecliningEmailIsReportedAsNotGranted) {
    // The false argument sets the account up without email, so confirming grants only
    // public_profile.
    fake.facebookAccount("10002", "Private Person", false);
    logIn();
    fake.answerCode(State::confirmed);
    environment.loop().runFor(1s);
    environment.settle();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->grantedPermissions, std::set<std::string>{"public_profile"});
}

// Worked: the first poll at 1s is answered slowDown, and the next one waits six seconds. At 6s
// there is still one poll, at 7s there are two, and the login stays open.
TEST_F(DeviceLoginFacebookKitTest, SlowDownWidensThePollingInterval) {
    logIn();
    fake.answerCode(State::slowDown);
    environment.loop().runFor(1s);
    EXPECT_EQ(fake.polls(), 1);
    // Six seconds to the next poll now.
    environment.loop().runFor(5s);
    EXPECT_EQ(fake.polls(), 1);
    environment.loop().runFor(1s);
    EXPECT_EQ(fake.polls(), 2);
    EXPECT_EQ(handled, 0);
}

// Each case starts a new login on the same kit and fixture, so the counters and switches a
// previous case changed are reset first.
TEST_F(DeviceLoginFacebookKitTest, EveryOtherEndingEndsTheWaitAndSaysWhy) {
    const struct {
        const char* name;
        std::function<void()> act;
        std::chrono::seconds wait;
        // The virtual time run after the act: one second for answered endings, past the code's
        // lifetime for the silent one, ten seconds for cancel.
        std::optional<std::string> message;  // none: cancelled, no alert
    } cases[] = {
        {"the person refuses", [this] { fake.answerCode(State::refused); }, 1s,
         "Facebook refused the sign-in: The user denied the request."},
        {"Facebook says the code expired", [this] { fake.answerCode(State::expired); }, 1s,
         "The code expired before the sign-in was confirmed. Please try again."},
        {"the code's lifetime runs out while pending", [] {}, 421s,
         "The code expired before the sign-in was confirmed. Please try again."},
        {"the network stops answering", [this] { fake.setHangingUp(true); }, 1s,
         "Facebook did not answer. Check the connection and try again."},
        {"the person cancels", [this] { ASSERT_TRUE(driver.tap("cancel")); }, 10s,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hang-up is switched off again because the network case leaves it on for whatever runs
        // next.
        fake.setHangingUp(false);
        handled = 0;
        result.reset();
        error.reset();
        logIn();
        c.act();
        environment.loop().runFor(c.wait);
        environment.settle();
        EXPECT_EQ(handled, 1);
        EXPECT_NE(driver.frontmostClass(), "FacebookDeviceLoginViewController");
        EXPECT_FALSE(kit->currentAccessToken());
        // A failure shows an alert with a fixed title and the error's text. It is dismissed with
        // OK so the next case starts with no alert.
        if (c.message) {
            EXPECT_EQ(error, c.message);
            EXPECT_EQ(driver.alertTitle(), "Sign-in with Facebook failed");
            EXPECT_EQ(driver.alertMessage(), c.message);
            EXPECT_TRUE(driver.chooseAlertAction("OK"));
        } else {
            // Cancelling is not an error: the result is marked cancelled and no alert appears.
            EXPECT_FALSE(error);
            ASSERT_TRUE(result);
            EXPECT_TRUE(result->isCancelled);
            EXPECT_FALSE(driver.alert());
        }
        // Nothing keeps polling after the end.
        const auto polls = fake.polls();
        // Thirty more seconds must add no polls once the login has ended, whatever the ending was.
        environment.loop().runFor(30s);
        EXPECT_EQ(fake.polls(), polls);
    }
}

// A wrong client token fails the very first request, before any code screen, and the alert shows
// the same text as the error.
TEST_F(DeviceLoginFacebookKitTest, AWrongClientTokenIsRefusedAtTheStart) {
    auto settingsWithWrongToken = settings().facebook;
    settingsWithWrongToken.clientToken = "wrong";
    kit = std::make_shared<DeviceLoginFacebookKit>(settingsWithWrongToken, 5s);
    kit->logInWithReadPermissions({"email"}, [this](auto, auto e) { error = e; });
    environment.settle();
    EXPECT_EQ(error, "Facebook refused the sign-in: Invalid OAuth access token.");
    EXPECT_EQ(driver.alertMessage(), error);
}

// Empty settings make the factory return the unconfigured kit, which fails at once with its own
// text and sends nothing to the fake.
TEST_F(DeviceLoginFacebookKitTest, WithoutCredentialsTheButtonSaysSignInIsNotSetUp) {
    SocialKitSettings none;
    auto unconfigured = SocialKits::facebook(none);
    std::optional<std::string> failure;
    unconfigured->logInWithReadPermissions({"email"}, [&](auto, auto e) { failure = e; });
    environment.settle();
    EXPECT_EQ(driver.alertTitle(), "Sign-in with Facebook is not set up");
    EXPECT_EQ(failure, UnconfiguredFacebookKit::errorText);
    EXPECT_TRUE(fake.requestLines().empty());
}

}  // namespace
}  // namespace kelpa::platform
