/*
 * Tests the onboarding screens one at a time: registration, phone verification and profile setup,
 * each mounted alone as the window's root after a full launch. Each test queues the fake HTTP
 * client's replies per action, types and taps through the driver, then settles the virtual clock
 * so requests and replies run. It then checks the recorded form fields, the alert shown, log lines
 * and which screen was presented. A fresh fixture per case keeps recorded requests, alerts and
 * presented screens from leaking between cases.
 */
#include "AppFixture.h"

#include "client/app/PhoneVerificationViewController.h"
#include "client/app/ProfileSetupViewController.h"
#include "client/app/RegistrationViewController.h"
#include "client/model/Functions.h"
#include "platform/Image.h"
#include "platform/ui/ImagePickerController.h"

#include <set>

namespace kelpa::testing {
namespace {

using platform::ui::ViewController;

// One onboarding screen shown alone in the application's window.
template <class Screen>
struct OnScreen {
    // Launches first so the delegate's window exists, then replaces the window's root with the new
    // screen.
    explicit OnScreen(AppFixture& app) : app(app) {
        app.launch();
        screen = std::make_shared<Screen>();
        app.delegate->window()->setRootViewController(screen);
    }
    std::string presentedClass() const {
        auto& next = screen->presentedViewController();
        // Gives an empty string when nothing is presented, so tests can compare with a class name
        // without a null check.
        return next ? next->className() : "";
    }
    // A reference, so an OnScreen must not outlive the fixture it was given.
    AppFixture& app;
    std::shared_ptr<Screen> screen;
};

TEST(Registration, AnEmptyFieldIsRefusedWithoutARequest) {
    // Each case leaves exactly one of name, email and password empty.
    const std::vector<std::vector<std::string>> fields = {{"", "a@b.c", "pw"}, {"Ann", "", "pw"}, {"Ann", "a@b.c", ""}};
    for (const auto& values : fields) {
        AppFixture app;
        OnScreen<RegistrationViewController> s(app);
        app.driver->type("displayName", values[0]);
        app.driver->type("email", values[1]);
        app.driver->type("password", values[2]);
        app.driver->tap("registrate");
        app.t.settle();
        EXPECT_EQ(app.driver->alertTitle(), "!!!");
        EXPECT_EQ(app.driver->alertMessage(), ":(");
        app.driver->chooseAlertAction("OK");
        // The alert's OK action is what writes "ok" to the log.
        EXPECT_TRUE(app.t.logged("ok"));
        // The refusal happens on the device: no registration request with action 105 was recorded.
        EXPECT_EQ(app.sent(105), 0u);
    }
}

TEST(Registration, OutcomesByCode) {
    struct Case {
        json reply;
        std::string presented;
        std::optional<std::string> alert;
        std::optional<std::string> line;
    };
    // A reply with a userID leads to the verification screen. Code 2 gives the "Registration"
    // alert saying "already exists". Code 1 with info only logs a line and shows no alert.
    const Case cases[] = {
        {json{{"userID", "5"}}, "PhoneVerificationViewController", std::nullopt, "successfully registered"},
        {json{{"code", 2}}, "", "Registration", std::nullopt},
        {json{{"code", 1}, {"info", "x"}}, "", std::nullopt, "registration other error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        AppFixture app;
        OnScreen<RegistrationViewController> s(app);
        app.t.http().queueJSONForAction(105, c.reply);
        app.driver->type("displayName", "Ann");
        app.driver->type("email", "ann@example.org");
        app.driver->type("password", "secret");
        app.driver->tap("registrate");
        app.t.settle();
        // In every outcome the password goes out hashed with the same function the test calls,
        // never as typed.
        EXPECT_EQ(app.field(105, "password"), Functions::getHashedStringFromString("secret"));
        EXPECT_EQ(app.field(105, "displayName"), "Ann");
        // When no screen is expected the check compares empty with empty and skips presentedClass,
        // because the alert case presents an alert controller.
        EXPECT_EQ(c.presented.empty() ? "" : s.presentedClass(), c.presented);
        // alertTitle is optional, and nullopt means no alert is up, which the two cases without an
        // alert require.
        EXPECT_EQ(app.driver->alertTitle(), c.alert);
        if (c.alert) {
            EXPECT_EQ(app.driver->alertMessage(), "already exists");
        }
        if (c.line) {
            EXPECT_TRUE(app.t.logged(*c.line));
        }
    }
}

struct Verification : ::testing::Test {
    // Runs after app and s are built, so the not-yet-completed user becomes current after launch
    // and after the verification screen was created.
    Verification() { User::setCurrentUser(User::initWithJSON(AppFixture::userJSON("5", "Ann", false))); }
    // Asks the service to text a code to the number.
    void send(const std::string& number, json reply = json{{"code", 0}}) {
        // The reply is queued before the tap. The loader must be up while the request waits and
        // hidden once the reply is handled, whatever that reply says.
        app.t.http().queueJSONForAction(110, reply);
        app.driver->type("phoneNumber", number);
        app.driver->tap("sendVerificationCode");
        EXPECT_TRUE(app.driver->isVisible("sentCodeLoader"));
        app.t.settle();
        EXPECT_FALSE(app.driver->isVisible("sentCodeLoader"));
    }
    // Types the code and verifies, the service answering `reply` when asked.
    void verify(const std::string& code, const std::optional<json>& reply) {
        app.driver->type("verificationCode", code);
        // With no reply nothing is queued, which suits codes the screen should refuse before
        // asking.
        if (reply) app.t.http().queueJSONForAction(112, *reply);
        app.driver->tap("verifyButton");
        app.t.settle();
    }
    AppFixture app;
    OnScreen<PhoneVerificationViewController> s{app};
};

TEST_F(Verification, AnEmptyOrUnreadableNumberIsNotTexted) {
    // Verifying stays disabled until a text has gone out successfully.
    EXPECT_FALSE(app.driver->isEnabled("verifyButton"));
    app.driver->tap("sendVerificationCode");
    app.t.settle();
    // An empty number is ignored without any alert. The too-short and non-numeric numbers below
    // get the "Phone number" alert instead.
    EXPECT_EQ(app.driver->alertTitle(), std::nullopt);
    for (const char* typed : {"12", "my number"}) {
        SCOPED_TRACE(typed);
        app.driver->type("phoneNumber", typed);
        app.driver->tap("sendVerificationCode");
        app.t.settle();
        EXPECT_EQ(app.driver->alertTitle(), "Phone number");
        EXPECT_NE(app.driver->alertMessage().value_or("").find("is not a phone number"), std::string::npos);
        EXPECT_FALSE(app.driver->isVisible("sentCodeLoader"));
        app.driver->chooseAlertAction("OK");
    }
    EXPECT_EQ(app.sent(110), 0u);
    EXPECT_FALSE(app.driver->isEnabled("verifyButton"));
}

TEST_F(Verification, TheServiceIsAskedToTextTheNumberInInternationalForm) {
    for (const auto& [typed, e164] : std::vector<std::pair<std::string, std::string>>{
             {"0170 123 4567", "+491701234567"}, {"+44 20 7946 0018", "+442079460018"}, {"+1 (212) 555-7777", "+12125557777"}}) {
        SCOPED_TRACE(typed);
        send(typed);
        // send runs once per iteration on the same fixture, so the newest request sits at count
        // minus one.
        const auto last = app.sent(110) - 1;
        EXPECT_EQ(app.field(110, "target", last), e164);
        // The code is the service's: the device neither makes nor sends one.
        EXPECT_EQ(app.field(110, "body", last), "");
        EXPECT_TRUE(app.driver->isEnabled("verifyButton"));
    }
}

TEST_F(Verification, AFailedTextDisablesVerifying) {
    send("0170 1234567", json{{"code", 0}});
    // A later text whose reply has code 1 turns verifying off again, even though the first text
    // succeeded.
    send("0170 1234567", json{{"code", 1}});
    EXPECT_FALSE(app.driver->isEnabled("verifyButton"));
    EXPECT_EQ(app.driver->alertTitle(), "SMS");
    EXPECT_EQ(app.driver->alertMessage(), "failed");
}

TEST_F(Verification, TheTypedCodeIsTheServicesToCheckWithTheNumberAsTypedThen) {
    send("0170 1234567");
    // This proves the check uses the field's content at verify time, not the number that was
    // texted.
    app.driver->type("phoneNumber", "0171 9876543");  // changed after the text went out
    app.driver->type("verificationCode", "4711");
    app.t.http().queueJSONForAction(112, json{{"code", 0}});
    app.driver->tap("verifyButton");
    // Checked before settling, while the request is still in flight.
    EXPECT_TRUE(app.driver->isVisible("verifyLoader"));
    app.t.settle();
    EXPECT_TRUE(app.t.logged("0171 9876543"));
    // The retyped number goes out in international form, while the log holds it as typed.
    EXPECT_EQ(app.field(112, "phoneNumber"), "+491719876543");
    EXPECT_EQ(app.field(112, "code"), "4711");
    EXPECT_FALSE(app.driver->isVisible("verifyLoader"));
    EXPECT_EQ(s.presentedClass(), "ProfileSetupViewController");
}

TEST_F(Verification, RefusalsShowTheDescribedAlertForAWrongCodeAndTheServicesReasonOtherwise) {
    struct Case {
        std::string typed;
        std::optional<json> reply;  // none: the screen refuses without asking
        std::string message;
    };
    // Empty, non-digit and five-digit codes are refused without a request. A four-digit code is
    // sent. A reply whose info equals User::kWrongCodeInfo shows the same message as a local
    // refusal, and any other info is shown as given.
    const Case cases[] = {
        {"", std::nullopt, "code is not equal to code"},
        {"12a4", std::nullopt, "code is not equal to code"},
        {"12345", std::nullopt, "code is not equal to code"},
        {"1234", json{{"code", 1}, {"info", User::kWrongCodeInfo}}, "code is not equal to code"},
        {"1234", json{{"code", 1}, {"info", "This number has no valid code, ask for a new one"}},
         "This number has no valid code, ask for a new one"},
    };
    // One successful text first, so the verify button is enabled for every case.
    send("0170 1234567");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto before = app.sent(112);
        verify(c.typed, c.reply);
        // Requests accumulate across cases on the same fixture, hence the count taken before each
        // case.
        EXPECT_EQ(app.sent(112), before + (c.reply ? 1u : 0u));
        EXPECT_EQ(app.driver->alertTitle(), "Failed");
        EXPECT_EQ(app.driver->alertMessage(), c.message);
        EXPECT_FALSE(app.driver->isVisible("verifyLoader"));
        EXPECT_EQ(s.presentedClass(), "AlertController");
        // Dismissed so the next case starts with nothing presented.
        app.driver->chooseAlertAction("OK");
    }
}

std::shared_ptr<const platform::Image> picture(std::uint8_t shade) {
    // 2 by 2 pixels with 16 bytes makes four bytes per pixel, all set to shade, so different
    // shades give images that compare unequal.
    return std::make_shared<platform::Image>(platform::Image{2, 2, std::vector<std::uint8_t>(16, shade)});
}

TEST(ProfileSetup, AnEmailUserSeesTheDefaultPictureAndTheirName) {
    AppFixture app;
    User::setCurrentUser(User::initWithJSON(AppFixture::userJSON("5", "Ann", false)));
    OnScreen<ProfileSetupViewController> s(app);
    EXPECT_EQ(app.driver->text("displayname"), "Ann");
    EXPECT_TRUE(app.driver->isVisible("profileImage"));
    // Compares image contents by value, not the pointers.
    EXPECT_EQ(*s.screen->profileImage->image(), *User::getDefaultProfileImage());
    EXPECT_EQ(app.uploads(), 0u);
}

TEST(ProfileSetup, ASocialUsersPictureIsFetchedAndUploadedUnlessTheFetchFails) {
    // With a fetched picture the screen uploads it once. When the kit has no picture for the ID,
    // the default stays and no upload goes out.
    for (bool fetched : {true, false}) {
        SCOPED_TRACE(fetched);
        AppFixture app;
        auto me = User::initWithJSON(AppFixture::userJSON("5", "Ann", false));
        me->registrationFromSocial = true;
        me->socialType = 0;
        me->socialID = "fb-77";
        User::setCurrentUser(me);
        if (fetched) app.facebook->setPicture("fb-77", platform::ImageCodec::encodePNG(*picture(200)));
        OnScreen<ProfileSetupViewController> s(app);
        app.t.http().queueJSON(json{{"code", 0}});  // the upload's answer
        app.t.settle();
        EXPECT_FALSE(app.driver->isVisible("status"));
        EXPECT_TRUE(app.driver->isVisible("profileImage"));
        EXPECT_EQ(app.uploads(), fetched ? 1u : 0u);
        if (fetched) {
            EXPECT_TRUE(app.t.logged("Profile Image successfully Uploaded"));
        } else {
            EXPECT_EQ(*s.screen->profileImage->image(), *User::getDefaultProfileImage());
        }
    }
}

TEST(ProfileSetup, APickedPictureIsUploadedAndShown) {
    AppFixture app;
    User::setCurrentUser(User::initWithJSON(AppFixture::userJSON("5", "Ann", false)));
    OnScreen<ProfileSetupViewController> s(app);
    app.driver->tap("selectFromLibrary");
    // The library button must present an image picker over the current context, with the library
    // as source and animated.
    auto* picker = dynamic_cast<platform::ui::ImagePickerController*>(s.screen->presentedViewController().get());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->modalPresentationStyle(), platform::ui::ModalPresentationStyle::currentContext);
    EXPECT_EQ(picker->sourceType(), platform::ui::ImagePickerSourceType::photoLibrary);
    EXPECT_TRUE(picker->lastTransitionAnimated());
    app.t.http().queueJSON(json{{"code", 0}});  // the upload's answer
    auto chosen = picture(90);
    app.driver->pickImage(chosen);
    EXPECT_FALSE(s.screen->presentedViewController()) << "dismissed while the upload runs";
    // The status indicator shows between picking and the upload's reply.
    EXPECT_TRUE(app.driver->isVisible("status"));
    app.t.settle();
    EXPECT_FALSE(app.driver->isVisible("status"));
    // A pointer comparison: the very image that was picked is the one shown.
    EXPECT_EQ(s.screen->profileImage->image(), chosen);
    EXPECT_EQ(app.uploads(), 1u);

    // Refused: the reason, and the old picture stays.
    app.driver->tap("takePicture");
    // The camera button is asked for, yet the picker's source is still the library.
    auto* camera = dynamic_cast<platform::ui::ImagePickerController*>(s.screen->presentedViewController().get());
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->sourceType(), platform::ui::ImagePickerSourceType::photoLibrary) << "no camera here";
    app.t.http().queueJSON(json{{"code", 1}, {"info", "too large"}});
    app.driver->pickImage(picture(10));
    app.t.settle();
    EXPECT_EQ(app.driver->alertTitle(), "Upload failed");
    EXPECT_EQ(app.driver->alertMessage(), "too large");
    // On a refused upload the previously accepted picture stays, compared by pointer.
    EXPECT_EQ(s.screen->profileImage->image(), chosen);

    app.driver->chooseAlertAction("OK");
    app.driver->tap("selectFromLibrary");
    app.driver->cancelImagePicker();
    EXPECT_FALSE(s.screen->presentedViewController());
    // Two uploads in total, the accepted one and the refused one, since cancelling the picker
    // sends nothing.
    EXPECT_EQ(app.uploads(), 2u);
}

TEST(ProfileSetup, FinishingSendsTheNameOnlyWhenChangedAndWaitsForTheRegistrationState) {
    struct Case {
        std::string name;
        bool nameSent;
        json nameReply;
        json stateReply;
        std::string after;
        std::optional<std::string> alert;
    };
    const json ok = {{"code", 0}};
    // The name request (103) goes out only when the typed name is non-empty and differs from
    // "Ann". The state request (113) goes out every time, even after a refused name. The tabs are
    // presented on success and an alert otherwise, and a refused name takes precedence for the
    // alert title.
    const Case cases[] = {
        {"Ann", false, ok, ok, "TabBarController", std::nullopt},
        {"", false, ok, ok, "TabBarController", std::nullopt},
        {"Annie", true, ok, ok, "TabBarController", std::nullopt},
        {"Annie", true, ok, json{{"code", 1}, {"info", "try later"}}, "AlertController",
         "update registration completed failed"},
        {"Annie", true, json{{"code", 1}, {"info", "name refused"}}, json{{"code", 2}}, "AlertController",
         "update displayname failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture app;
        User::setCurrentUser(User::initWithJSON(AppFixture::userJSON("5", "Ann", false)));
        OnScreen<ProfileSetupViewController> s(app);
        app.t.http().queueJSONForAction(103, c.nameReply);
        app.t.http().queueJSONForAction(113, c.stateReply);
        app.driver->type("displayname", c.name);
        app.driver->tap("finish");
        app.t.settle();
        EXPECT_EQ(app.sent(103), c.nameSent ? 1u : 0u);
        EXPECT_EQ(app.sent(113), 1u);
        // The state request carries "1" as toUserID, not the user's own identifier.
        EXPECT_EQ(app.field(113, "toUserID"), "1");
        EXPECT_EQ(s.presentedClass(), c.after);
        if (c.alert) {
            EXPECT_EQ(app.driver->alertTitle(), *c.alert);
        }
    }
}

}  // namespace
}  // namespace kelpa::testing
