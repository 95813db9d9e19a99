// Signing in with Facebook and Twitter in the real app, against loopback fakes of both
// networks and the real service, which checks every token with the same fakes: from the
// button, through the kit's own screen (the code to confirm, the PIN to type), to the tabs;
// the endings that are not a sign-in; and an installation without credentials.
#include "AppAgainstService.h"
#include "FakeSocialSignIn.h"

#include <optional>

namespace kelpa::testing {
namespace {

using State = FakeSocialSignIn::CodeState;

class SocialSignInTest : public AppAgainstService {
protected:
    // The service checks social tokens with the fake: it starts with the fake's configuration.
    void SetUp() override {
        prepareApp();
        socialService.emplace(database.url(), database.directory(),
                              std::vector<std::string>{"--social-config", fake.writeServiceConfig(database.directory())});
        socialService->start();
        serviceURL = "http://127.0.0.1:" + std::to_string(socialService->port());
    }
    void startApp(bool withCredentials) {
        auto environment = appEnvironment("", "http://127.0.0.1:9");
        if (withCredentials) {
            environment["KELPA_FACEBOOK_APP_ID"] = FakeSocialSignIn::kAppID;
            environment["KELPA_FACEBOOK_CLIENT_TOKEN"] = FakeSocialSignIn::kClientToken;
            environment["KELPA_FACEBOOK_GRAPH_URL"] = fake.url();
            environment["KELPA_TWITTER_CONSUMER_KEY"] = FakeSocialSignIn::kConsumerKey;
            environment["KELPA_TWITTER_CONSUMER_SECRET"] = FakeSocialSignIn::kConsumerSecret;
            environment["KELPA_TWITTER_API_URL"] = fake.url();
        }
        app.start({"--service", serviceURL, "--screenshot-dir", shots.string()}, environment);
        run("wait-screen AuthViewController 30");
    }
    // A new account's way from the sign-in to the tabs: the texted code, then the profile.
    void completeRegistration(const std::string& phone, const std::string& digits) {
        run("wait-screen PhoneVerificationViewController 30");
        run("type phoneNumber " + phone);
        run("tap sendVerificationCode");
        run("wait-enabled verifyButton 30");
        run("type verificationCode " + lastCodeTo(digits));
        run("tap verifyButton");
        run("wait-screen ProfileSetupViewController 30");
        run("tap finish");
        run("wait-screen MapViewController 30");
    }
    // An alert of this title; its message. Dismissed with OK.
    std::string alertAfterwards(const std::string& title) {
        run("wait-alert 30");
        const auto alert = run("alert");
        EXPECT_EQ(alert.substr(0, alert.find(" | ")), title) << alert;
        run("choose OK");
        return alert.substr(alert.find(" | ") + 3);
    }

    FakeSocialSignIn fake;
    std::optional<server::testing::ServerProcess> socialService;
};

TEST_F(SocialSignInTest, FacebookFromTheButtonToTheTabsThenBackAgainAfterSigningOut) {
    fake.facebookAccount("10001", "Fay Book");
    startApp(true);
    run("tap facebookLogin");
    run("wait-screen FacebookDeviceLoginViewController 30");
    ASSERT_EQ(fake.userCodes().size(), 1u);
    EXPECT_EQ(run("text userCode"), fake.userCodes()[0]);
    EXPECT_EQ(run("text verificationURI"), fake.url() + "/device");
    run("tap openBrowser");
    run("settle");
    EXPECT_NE(app.log().find("opening " + fake.url() + "/device"), std::string::npos) << app.log();
    screenshot("81-app-facebook-code");
    // The person confirms the code in a browser.
    fake.answerCode(State::confirmed);
    completeRegistration("+49 170 5550301", "1705550301");
    run("tab 3");
    run("wait-screen ProfileViewController");
    EXPECT_EQ(run("text displayName"), "Fay Book");
    EXPECT_EQ(run("text socialType"), "facebook");

    // Signing out ends the Facebook session too; signing in again goes straight to the tabs.
    run("tap logout");
    run("wait-screen AuthViewController 30");
    run("tap facebookLogin");
    run("wait-screen FacebookDeviceLoginViewController 30");
    fake.answerCode(State::confirmed);
    run("wait-screen MapViewController 30");
    quitCleanly();
}

TEST_F(SocialSignInTest, TwitterFromTheButtonToTheTabs) {
    fake.twitterAccount("20002", "Tom Tweet");
    startApp(true);
    run("tap twitterLogin");
    run("wait-screen TwitterPinViewController 30");
    EXPECT_NE(app.log().find("opening " + fake.url() + "/oauth/authorize?oauth_token=request-"), std::string::npos)
        << app.log();
    run("type pin " + fake.latestPin());
    screenshot("82-app-twitter-pin");
    run("tap signIn");
    completeRegistration("+49 170 5550302", "1705550302");
    run("tab 3");
    run("wait-screen ProfileViewController");
    EXPECT_EQ(run("text displayName"), "Tom Tweet");
    EXPECT_EQ(run("text socialType"), "twitter");
    quitCleanly();
}

TEST_F(SocialSignInTest, RefusedCancelledAndUnansweredSignInsEndOnTheSignInScreen) {
    startApp(true);
    // Facebook: the person refuses in the browser.
    run("tap facebookLogin");
    run("wait-screen FacebookDeviceLoginViewController 30");
    fake.answerCode(State::refused);
    EXPECT_EQ(alertAfterwards("Sign-in with Facebook failed"), "Facebook refused the sign-in: The user denied the request.");
    EXPECT_EQ(run("front"), "AuthViewController");
    // Facebook: the person gives up waiting.
    run("tap facebookLogin");
    run("wait-screen FacebookDeviceLoginViewController 30");
    run("tap cancel");
    run("wait-screen AuthViewController 30");
    // Twitter: a wrong PIN.
    run("tap twitterLogin");
    run("wait-screen TwitterPinViewController 30");
    run("type pin 1");
    run("tap signIn");
    EXPECT_EQ(alertAfterwards("Sign-in with Twitter failed"), "Twitter did not accept the PIN. Please sign in again.");
    EXPECT_EQ(run("visible loadingAnimation"), "no");
    // Both networks stop answering.
    fake.setHangingUp(true);
    run("tap facebookLogin");
    EXPECT_EQ(alertAfterwards("Sign-in with Facebook failed"), "Facebook did not answer. Check the connection and try again.");
    run("tap twitterLogin");
    EXPECT_EQ(alertAfterwards("Sign-in with Twitter failed"), "Twitter did not answer. Check the connection and try again.");
    EXPECT_EQ(run("front"), "AuthViewController");
    quitCleanly();
}

TEST_F(SocialSignInTest, WithoutCredentialsBothButtonsSaySignInIsNotSetUp) {
    startApp(false);
    run("tap facebookLogin");
    run("wait-alert 30");
    screenshot("83-app-facebook-not-set-up");
    EXPECT_EQ(alertAfterwards("Sign-in with Facebook is not set up"), "");
    run("tap twitterLogin");
    EXPECT_EQ(alertAfterwards("Sign-in with Twitter is not set up"), "");
    EXPECT_TRUE(fake.requestLines().empty());
    quitCleanly();
}

}  // namespace
}  // namespace kelpa::testing
