/*
 * Checks what the profile screen shows and sends by driving it through the app fixture's UI driver
 * and fake HTTP client. The `Profile` helper installs a responder, launches the app, signs in a
 * user built from JSON, makes a `ProfileViewController` the window's root and settles the loop.
 * Each test then types or taps through `app.driver`, settles, and inspects what was sent per
 * action, the alert text, the "status" busy view and shared state. That shared state includes the
 * current user, joined group, preferences and the group advertiser. Table-driven tests build a new
 * `Profile` for every case and label it with `SCOPED_TRACE`.
 */
#include "AppFixture.h"

#include "client/bluetooth/GroupAdvertiser.h"
#include "client/bluetooth/MasterViewController.h"
#include "client/model/Group.h"
#include "client/model/KelpaDefaults.h"
#include "client/profile/ProfileViewController.h"
#include "platform/Image.h"
#include "platform/NotificationSubscription.h"
#include "platform/Preferences.h"
#include "platform/ui/ImagePickerController.h"

namespace kelpa::testing {
namespace {

using platform::FakeHttpClient;

// A 2x2 image with 16 bytes, four per pixel, all set to `shade`, so pictures made with different
// shades compare unequal.
std::shared_ptr<const platform::Image> picture(std::uint8_t shade) {
    return std::make_shared<platform::Image>(platform::Image{2, 2, std::vector<std::uint8_t>(16, shade)});
}

// The profile screen shown alone in the window for a signed-in user. Pictures asked for with
// GET come from `served`; forms get what the test queued.
struct Profile {
    // The responder is installed before `launch()` so that it sees every request. The user is
    // signed in before the screen is built so that the screen's first load finds that user.
    explicit Profile(json user = AppFixture::userJSON("5", "Ann")) {
        app.t.http().setResponder([this](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            // `served` is read on every call, so setting it later changes what the next GET gets;
            // until then GETs get nothing and the screen keeps the default picture.
            if (request.method == "GET") return served;
            return std::nullopt;
        });
        app.launch();
        User::setCurrentUser(User::initWithJSON(user));
        screen = std::make_shared<ProfileViewController>();
        app.delegate->window()->setRootViewController(screen);
        // Settling runs the screen's load and any request it started, so checks made afterwards
        // see the finished screen.
        app.t.settle();
    }
    // Busy means the view named "status" is visible; several tests expect it to stay up until an
    // alert is answered.
    bool busy() { return app.driver->isVisible("status"); }
    std::string presentedClass() const {
        auto& next = screen->presentedViewController();
        // Returns "" when nothing is presented, which the tests use to assert that no alert
        // appeared.
        return next ? next->className() : "";
    }

    // Declared before `app`, so it is built before the fixture and destroyed after it, outliving
    // the responder that reads it.
    std::optional<platform::HttpResponse> served;
    AppFixture app;
    // Tests swap this to reload the screen; the sign-out test resets it and expects the controller
    // to have no other owner left.
    std::shared_ptr<ProfileViewController> screen;
};

TEST(ProfileScreen, ShowsWhoIsSignedInAndTheirPicture) {
    struct Case {
        const char* name;
        int socialType;
        const char* shown;
        bool pictureServed;
    };
    const Case cases[] = {
        {"e-mail", -1, "email", true},
        {"facebook", 0, "facebook", false},
        {"twitter", 1, "twitter", true},
        {"unknown kind", 7, "UNDEFINED", false},
    };
    // Social type -1 stands for an e-mail sign-up; 0, 1 and an unknown 7 are shown as "facebook",
    // "twitter" and "UNDEFINED".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto user = AppFixture::userJSON("5", "Ann");
        // Only -1 marks the user as not registered from a social service; the raw `socialType` is
        // still written for every case.
        user["registrationFromSocial"] = c.socialType == -1 ? 0 : 1;
        user["socialType"] = c.socialType;
        Profile p(user);
        // The picture arrives after the screen loaded: ask again with one served.
        if (c.pictureServed) {
            // Shorter answers count as no picture; decoders stop at the image's end.
            auto png = *platform::ImageCodec::encodePNG(*picture(120));
            png.resize(400, '\0');
            p.served = platform::HttpResponse{200, png};
            // A fresh controller as root makes the screen load again, now with `served` set, so
            // its GET returns the padded PNG.
            p.screen = std::make_shared<ProfileViewController>();
            p.app.delegate->window()->setRootViewController(p.screen);
            p.app.t.settle();
        }
        EXPECT_EQ(p.app.driver->text("userID"), "5");
        EXPECT_EQ(p.app.driver->text("socialType"), c.shown);
        EXPECT_EQ(p.app.driver->text("displayName"), "Ann");
        EXPECT_TRUE(p.app.driver->isVisible("profileImage"));
        const auto shown = p.screen->profileImage->image();
        ASSERT_TRUE(shown);
        if (c.pictureServed) {
            // Width 2 matches the 2x2 served picture, so the decoded download is shown rather than
            // the default image.
            EXPECT_EQ(shown->width, 2);
            EXPECT_NE(*shown, *User::getDefaultProfileImage());
        } else {
            EXPECT_EQ(*shown, *User::getDefaultProfileImage());
        }
    }
}

TEST(ProfileScreen, TheBatterySaverIsOffUntilChosenAndKeptForTheInstallation) {
    Profile p;
    EXPECT_FALSE(p.screen->batterySaver->isOn());
    EXPECT_EQ(p.screen->batterySaver->title(), "Battery saver");
    EXPECT_TRUE(p.app.driver->isVisible("batterySaverNote"));
    int told = 0;
    // Subscribed before the toggle so the count covers exactly the one change it makes.
    platform::NotificationSubscription heard(p.app.t.env().notifications, KelpaDefaults::kBatterySaverChangedNotification,
                                             [&](const platform::Notification&) { ++told; });
    ASSERT_TRUE(p.app.driver->toggle("batterySaver"));
    EXPECT_TRUE(KelpaDefaults::batterySaver());
    EXPECT_EQ(told, 1);
    EXPECT_EQ(p.app.t.env().preferences->value(KelpaDefaults::kBatterySaverKey), json(true));
    // The screen made anew shows what is kept; off again is off for good.
    p.screen = std::make_shared<ProfileViewController>();
    p.app.delegate->window()->setRootViewController(p.screen);
    p.app.t.settle();
    EXPECT_TRUE(p.screen->batterySaver->isOn());
    // Toggling on the reloaded screen turns the setting off again, proving that the second screen
    // works on the same stored value.
    ASSERT_TRUE(p.app.driver->toggle("batterySaver"));
    EXPECT_FALSE(KelpaDefaults::batterySaver());
}

TEST(ProfileScreen, RenamingSendsOnlyANewNameAndTellsTheOutcome) {
    struct Case {
        std::string typed;
        std::optional<json> reply;  // none: nothing may be sent
        std::optional<std::string> message;
        bool busyAfter;
    };
    // Typing the current name or an empty one sends nothing. Code 0 shows ":D" and code 1 shows
    // ":(", while code 2 shows no alert and leaves the screen busy.
    const Case cases[] = {
        {"Ann", std::nullopt, std::nullopt, false},
        {"", std::nullopt, std::nullopt, false},
        {"Annie", json{{"code", 0}}, ":D", false},
        {"Annie", json{{"code", 1}, {"info", "taken"}}, ":(", false},
        {"Annie", json{{"code", 2}}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + (c.reply ? c.reply->dump() : ""));
        Profile p;
        // A reply is queued only when a request is expected, so the first two cases would get no
        // answer if anything were sent.
        if (c.reply) p.app.t.http().queueJSONForAction(103, *c.reply);
        p.app.driver->type("displayName", c.typed);
        p.app.driver->tap("updateDisplayName");
        // Checked before settling: the busy view appears as soon as the tap starts the request.
        EXPECT_EQ(p.busy(), c.reply.has_value()) << "busy while the request runs";
        p.app.t.settle();
        // `sent(103)` counts the forms posted for action 103; it must be exactly one when a reply
        // is expected, never a retry.
        EXPECT_EQ(p.app.sent(103), c.reply ? 1u : 0u);
        if (c.reply) {
            EXPECT_EQ(p.app.field(103, "displayName"), c.typed);
        }
        if (c.message) {
            EXPECT_EQ(p.app.driver->alertTitle(), "Update");
            EXPECT_EQ(p.app.driver->alertMessage(), *c.message);
            EXPECT_TRUE(p.busy()) << "until the alert is answered";
            p.app.driver->chooseAlertAction("OK");
        } else {
            EXPECT_EQ(p.presentedClass(), "");
        }
        EXPECT_EQ(p.busy(), c.busyAfter);
    }
}

TEST(ProfileScreen, ANewPictureIsUploadedAndARefusedOneLeavesTheOldInPlace) {
    Profile p;
    p.app.driver->tap("selectPicture");
    // The picker must be an `ImagePickerController` presented over the profile screen itself; a
    // null cast fails the assertion.
    auto* library = dynamic_cast<platform::ui::ImagePickerController*>(p.screen->presentedViewController().get());
    ASSERT_TRUE(library);
    EXPECT_EQ(library->sourceType(), platform::ui::ImagePickerSourceType::photoLibrary);
    EXPECT_EQ(library->modalPresentationStyle(), platform::ui::ModalPresentationStyle::currentContext);
    // Queued before picking, because picking starts the upload at once.
    p.app.t.http().queueJSON(json{{"code", 0}});
    const auto chosen = picture(90);
    p.app.driver->pickImage(chosen);
    // Picking dismisses the picker before the upload finishes, while the busy view is still
    // showing.
    EXPECT_FALSE(p.screen->presentedViewController());
    EXPECT_TRUE(p.busy());
    p.app.t.settle();
    EXPECT_FALSE(p.busy());
    // Comparing `shared_ptr`s compares pointers, so the view must hold the very image object that
    // was picked.
    EXPECT_EQ(p.screen->profileImage->image(), chosen);
    EXPECT_EQ(p.app.uploads(), 1u);

    // No camera here: the library stands in. A refusal names its reason.
    p.app.driver->tap("takePicture");
    auto* camera = dynamic_cast<platform::ui::ImagePickerController*>(p.screen->presentedViewController().get());
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->sourceType(), platform::ui::ImagePickerSourceType::photoLibrary);
    p.app.t.http().queueJSON(json{{"code", 1}, {"info", "too large"}});
    p.app.driver->pickImage(picture(10));
    p.app.t.settle();
    EXPECT_EQ(p.app.driver->alertTitle(), "Upload failed");
    EXPECT_EQ(p.app.driver->alertMessage(), "too large");
    // Still the same object as the first upload: a refused upload never replaces the shown
    // picture.
    EXPECT_EQ(p.screen->profileImage->image(), chosen);
    p.app.driver->chooseAlertAction("OK");
    EXPECT_FALSE(p.busy());

    p.app.driver->tap("selectPicture");
    p.app.driver->cancelImagePicker();
    EXPECT_FALSE(p.screen->presentedViewController());
    // Two uploads, one accepted and one refused; cancelling the picker sends nothing.
    EXPECT_EQ(p.app.uploads(), 2u);
}

TEST(ProfileScreen, DeletingThePictureShowsTheDefaultOrTheReason) {
    for (bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        Profile p;
        const auto before = picture(60);
        // The image is set directly so that a refusal can be seen to leave this exact object in
        // place.
        p.screen->profileImage->setImage(before);
        p.app.t.http().queueJSONForAction(109, accepted ? json{{"code", 0}} : json{{"code", 1}, {"info", "not now"}});
        p.app.driver->tap("deleteProfileImage");
        EXPECT_TRUE(p.busy());
        p.app.t.settle();
        EXPECT_EQ(p.app.sent(109), 1u);
        if (accepted) {
            // Compared by value, because the default image need not be the same object as the one
            // shown.
            EXPECT_EQ(*p.screen->profileImage->image(), *User::getDefaultProfileImage());
            EXPECT_EQ(p.presentedClass(), "");
        } else {
            EXPECT_EQ(p.screen->profileImage->image(), before);
            EXPECT_EQ(p.app.driver->alertTitle(), "Failed");
            EXPECT_EQ(p.app.driver->alertMessage(), "not now");
            p.app.driver->chooseAlertAction("OK");
        }
        EXPECT_FALSE(p.busy());
    }
}

TEST(ProfileScreen, SigningOutLeavesTheGroupAsTheUserAndShowsTheSignInAtOnce) {
    struct Case {
        const char* name;
        bool social;
        bool joined;
        std::optional<json> unjoinReply;
        bool failureLogged;
    };
    const Case cases[] = {
        {"e-mail, not joined", false, false, std::nullopt, false},
        {"e-mail, joined", false, true, json{{"code", 0}}, false},
        {"social, joined, refused", true, true, json{{"code", 1}, {"info", "no"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto user = AppFixture::userJSON("5", "Ann");
        user["registrationFromSocial"] = c.social ? 1 : 0;
        user["socialType"] = c.social ? 1 : -1;
        Profile p(user);
        // Stored so that the check after logout can show the kept user ID was removed.
        p.app.t.env().preferences->set("kUserID", "5");
        auto group = Group::initWithJSON({{"groupID", "44"}, {"description", "Tour"}});
        if (c.joined) Group::setJoinedGroup(group);
        // Advertising is started for every case, joined or not, so each case can check that logout
        // stops it.
        MasterViewController::setGroupToAdvertise(group);
        p.screen->startAdvertising();
        p.app.t.settle();
        auto& advertiser = GroupAdvertiser::shared();
        // Precondition: advertising must really be running, or the later check that it stopped
        // would prove nothing.
        ASSERT_TRUE(advertiser.peripheralManager && advertiser.peripheralManager->isAdvertising());
        if (c.unjoinReply) p.app.t.http().queueJSONForAction(308, *c.unjoinReply);
        // Only the Facebook kit calls made after this point are searched, so earlier calls such as
        // those at launch cannot satisfy the logout check.
        const auto kitCalls = p.app.facebook->calls().size();
        // A weak reference, so that checking it does not itself keep the screen alive.
        std::weak_ptr<ProfileViewController> profile = p.screen;

        p.app.driver->tap("logout");
        // The sign-in screens replace the app before the unjoin is answered.
        EXPECT_EQ(p.app.driver->frontmostClass(), "AuthViewController");
        // These checks run before settling: logout clears the user, group, stored ID and
        // advertising without waiting for the unjoin reply.
        EXPECT_FALSE(User::getCurrentUser());
        EXPECT_FALSE(Group::getJoinedGroup());
        EXPECT_FALSE(p.app.t.env().preferences->string("kUserID"));
        EXPECT_FALSE(MasterViewController::getGroupToAdvertise());
        EXPECT_FALSE(advertiser.peripheralManager->isAdvertising());
        // Settling lets the unjoin request go out and be answered after the sign-in screen is
        // already shown.
        p.app.t.settle();

        EXPECT_EQ(p.app.sent(308), c.joined ? 1u : 0u);
        if (c.joined) {
            // The form must carry the signed-out user's ID even though the current user was
            // cleared before the request was sent.
            EXPECT_EQ(p.app.field(308, "userID"), "5") << "sent as the user, not as nobody";
            EXPECT_EQ(p.app.field(308, "groupID"), "44");
        }
        // Nothing is shared for the user who left, whatever the service said.
        EXPECT_FALSE(Group::getJoinedGroup());
        // The failure is only logged, never alerted, and only when the service refused the unjoin.
        EXPECT_EQ(p.app.t.logged("failed to unjoin"), c.failureLogged);
        const auto facebookCalls = p.app.facebook->calls();
        // The cast turns the saved `size_t` count into the signed offset the iterator arithmetic
        // takes.
        const bool facebookOut = std::find(facebookCalls.begin() + static_cast<long>(kitCalls), facebookCalls.end(),
                                           "logOut") != facebookCalls.end();
        const auto twitterCalls = p.app.twitter->calls();
        const bool twitterOut = std::find(twitterCalls.begin(), twitterCalls.end(), "logOut") != twitterCalls.end();
        // A social user is expected to be logged out of both kits, even though only socialType 1
        // is set here.
        EXPECT_EQ(facebookOut, c.social);
        EXPECT_EQ(twitterOut, c.social);
        // The screens of the user who left are let go of.
        EXPECT_EQ(p.app.driver->frontmostClass(), "AuthViewController") << "shown once";
        p.screen.reset();
        // With the test's own reference dropped, the weak pointer expires only if the window and
        // any pending callbacks let go of the screen too.
        EXPECT_TRUE(profile.expired());
    }
}

}  // namespace
}  // namespace kelpa::testing
