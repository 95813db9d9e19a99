// The Twitter kit's PIN login against a loopback Twitter that checks every signature: the
// authorize page opened in the browser, the PIN typed into the kit's screen, the session, the
// user lookup and the avatar; and every other ending with the person told why.
#include "SocialKitFixture.h"

#include "platform/kits/PinTwitterKit.h"
#include "platform/kits/SocialKits.h"
#include "platform/kits/UnconfiguredTwitterKit.h"

#include <chrono>
#include <functional>

namespace kelpa::platform {
namespace {

using namespace std::chrono_literals;
using testing::FakeSocialSignIn;

// Each test builds a fresh kit from the fixture's Twitter settings. logIn only starts the flow and
// settles, leaving the PIN screen up for the test to drive.
class PinTwitterKitTest : public SocialKitFixture {
protected:
    void SetUp() override {
        SocialKitFixture::SetUp();
        kit = std::make_shared<PinTwitterKit>(settings().twitter, 5s);
    }
    void logIn() {
        // The completion counts its calls and stores whatever session and error it gets, so a
        // failed ending leaves session empty even without a reset.
        kit->logInWithCompletion([this](auto s, auto e) {
            ++completed;
            session = s;
            error = e;
        });
        environment.settle();
    }

    std::shared_ptr<PinTwitterKit> kit;
    int completed = 0;
    std::optional<TwitterSession> session;
    std::optional<std::string> error;
};

TEST_F(PinTwitterKitTest, ThePinFromTheAuthorizePageSignsInAndTheSessionReadsTheUser) {
    fake.twitterAccount("20002", "Tom Tweet");
    logIn();
    ASSERT_EQ(driver.frontmostClass(), "TwitterPinViewController");
    ASSERT_EQ(browser->opened.size(), 1u);
    // The browser is sent to the fake's authorize page carrying the first request token the fake
    // handed out.
    EXPECT_EQ(browser->opened[0], fake.url() + "/oauth/authorize?oauth_token=request-1");
    const auto pin = fake.latestPin();
    ASSERT_FALSE(pin.empty());
    // Spaces around the PIN are typed on purpose; sign-in still succeeds, so the kit ignores them.
    ASSERT_TRUE(driver.type("pin", " " + pin + " "));
    ASSERT_TRUE(driver.tap("signIn"));
    environment.settle();

    ASSERT_EQ(completed, 1);
    EXPECT_FALSE(error);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->userID, "20002");
    // The session's userName differs from the display name that the user lookup returns below.
    EXPECT_EQ(session->userName, "tom");
    EXPECT_FALSE(session->authToken.empty());
    EXPECT_FALSE(session->authTokenSecret.empty());
    EXPECT_NE(driver.frontmostClass(), "TwitterPinViewController");
    EXPECT_FALSE(driver.alert());

    std::optional<TwitterUser> user;
    kit->loadUserWithID("20002", [&](auto u, auto) { user = u; });
    environment.settle();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->name, "Tom Tweet");
    // The avatar address lies under the fake's own URL, so downloadImage fetches it from the
    // loopback server.
    EXPECT_EQ(user->profileImageLargeURL, fake.url() + "/avatars/20002_400x400.png");
    EXPECT_EQ(kit->downloadImage(user->profileImageLargeURL), FakeSocialSignIn::picture());

    // After logOut the kit holds no session, so a user lookup fails with a fixed error.
    kit->logOut();
    std::optional<std::string> afterLogout;
    kit->loadUserWithID("20002", [&](auto, auto e) { afterLogout = e; });
    environment.settle();
    EXPECT_EQ(afterLogout, "Not signed in to Twitter");
}

TEST_F(PinTwitterKitTest, EveryOtherEndingEndsTheWaitAndSaysWhy) {
    const struct {
        const char* name;
        std::function<void()> act;
        std::optional<std::string> message;  // none: cancelled, no alert
    } cases[] = {
        {"a wrong PIN",
         [this] {
             // A PIN the fake never issued, so the access-token step is refused.
             ASSERT_TRUE(driver.type("pin", "0000000"));
             ASSERT_TRUE(driver.tap("signIn"));
         },
         "Twitter did not accept the PIN. Please sign in again."},
        {"the network stops answering",
         [this] {
             // Hang-up is turned on only once the PIN screen is up, so only the access-token
             // request goes unanswered.
             fake.setHangingUp(true);
             ASSERT_TRUE(driver.type("pin", fake.latestPin()));
             ASSERT_TRUE(driver.tap("signIn"));
         },
         "Twitter did not answer. Check the connection and try again."},
        {"the person cancels", [this] { ASSERT_TRUE(driver.tap("cancel")); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hang-up and the count are reset because the cases share one fixture; the network case
        // leaves hang-up on.
        fake.setHangingUp(false);
        completed = 0;
        logIn();
        ASSERT_EQ(driver.frontmostClass(), "TwitterPinViewController");
        c.act();
        environment.settle();
        EXPECT_EQ(completed, 1);
        EXPECT_FALSE(session);
        EXPECT_NE(driver.frontmostClass(), "TwitterPinViewController");
        // A failure raises an alert with a fixed title and the error's text, dismissed with OK so
        // the next case starts clean; a cancel raises none.
        if (c.message) {
            EXPECT_EQ(error, c.message);
            EXPECT_EQ(driver.alertTitle(), "Sign-in with Twitter failed");
            EXPECT_EQ(driver.alertMessage(), c.message);
            EXPECT_TRUE(driver.chooseAlertAction("OK"));
        } else {
            EXPECT_FALSE(driver.alert());
        }
    }
}

// A wrong consumer secret spoils the signature, so the request-token step fails before any browser
// opens.
TEST_F(PinTwitterKitTest, AWrongConsumerSecretIsRefusedAtTheStart) {
    auto wrong = settings().twitter;
    wrong.consumerSecret = "not the secret";
    kit = std::make_shared<PinTwitterKit>(wrong, 5s);
    logIn();
    EXPECT_EQ(error, "Twitter refused to start the sign-in.");
    EXPECT_EQ(driver.alertTitle(), "Sign-in with Twitter failed");
    EXPECT_TRUE(browser->opened.empty());
}

// Empty settings give the unconfigured kit, which fails with its own text and sends no request to
// the fake.
TEST_F(PinTwitterKitTest, WithoutCredentialsTheButtonSaysSignInIsNotSetUp) {
    SocialKitSettings none;
    auto unconfigured = SocialKits::twitter(none);
    std::optional<std::string> failure;
    unconfigured->logInWithCompletion([&](auto, auto e) { failure = e; });
    environment.settle();
    EXPECT_EQ(driver.alertTitle(), "Sign-in with Twitter is not set up");
    EXPECT_EQ(failure, UnconfiguredTwitterKit::errorText);
    EXPECT_TRUE(fake.requestLines().empty());
}

}  // namespace
}  // namespace kelpa::platform
