// Notices on the desktop while the window is not looked at: a chat message, a join request for
// the advertised group and another member's arrival, each with its text, none while the window
// is active or without a notifier, and a click opening the screen that belongs to it.
#include "AppFixture.h"

#include "client/app/SystemNotices.h"
#include "client/bluetooth/MasterViewController.h"
#include "client/contacts/ChatViewController.h"
#include "client/groups/GroupDetailsViewController.h"
#include "client/model/Group.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/RecordingSystemNotifier.h"
#include "platform/ui/TabBarController.h"

#include <functional>

namespace kelpa::testing {
namespace {

using platform::ui::RecordingSystemNotifier;

// Builds a non-leader member of group 17 whose device identifier is "D" followed by the user ID.
json member(const std::string& userID, const std::string& name) {
    return {{"User", AppFixture::userJSON(userID, name)},
            {"groupID", "17"},
            {"isLeader", false},
            {"Device", {{"deviceID", "D" + userID}}},
            {"joined", "2026-12-10T09:00:00"}};
}

// Ann (5) signed in and on the tabs, with Bob (6) in her joined group "Tour".
class SystemNoticesTest : public ::testing::Test {
protected:
    SystemNoticesTest() {
        // The notifier is installed before launch. The tests swap it in the environment later to
        // check that an absent notifier shows nothing.
        app.t.env().systemNotifier = notifier;
        // The live map's calls are taken, Bob (6) and Cid (9) are known by identifier, and Ann
        // has no contacts; anything else is answered only when queued.
        app.t.http().setResponder([](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            const auto form = platform::FormEncoding::decode(request.body);
            const auto action = platform::FakeHttpClient::field(form, "action");
            // Actions are compared as strings because they are read from the decoded form body.
            if (action == "204") return platform::FakeHttpClient::json(json::array());
            if (action == "200" || action == "202") return platform::FakeHttpClient::json({{"code", 0}, {"watched", false}});
            if (action == "501") return platform::FakeHttpClient::json({{"Contacts", json::array()}});
            const auto id = platform::FakeHttpClient::field(form, "loadID");
            if (action == "114" && id == "6") return platform::FakeHttpClient::json(AppFixture::userJSON("6", "Bob"));
            if (action == "114" && id == "9") return platform::FakeHttpClient::json(AppFixture::userJSON("9", "Cid"));
            return std::nullopt;
        });
        // Stored before launch so start-up signs in as user 5, with that user's record queued as
        // the reply.
        app.storeSignIn("5", AppFixture::userJSON("5", "Ann"));
        app.launch();
        tour = Group::initWithJSON({{"groupID", "17"},
                                    {"description", "Tour"},
                                    {"groupType", 1},
                                    {"Members", json::array({member("5", "Ann"), member("6", "Bob")})}});
        // The joined group is set after launch, and the settle lets the app take it in before each
        // test body runs.
        Group::setJoinedGroup(tour);
        app.t.settle();
    }
    // The advertised group is static state, so it is cleared here to keep it out of the next test.
    ~SystemNoticesTest() override { MasterViewController::setGroupToAdvertise(nullptr); }

    // An inactive application is the precondition for any desktop notice in these tests.
    void lookAway() { app.application->setActive(false); }
    void receive(const json& payload) {
        // Settling lets the sender's name lookup and the notice both complete before the caller
        // checks anything.
        AppDelegate::routeRemoteNotification(payload);
        app.t.settle();
    }
    // Bob writes to Ann.
    void chatFromBob() {
        receive({{"acme-action", 601}, {"fromUserID", "6"}, {"text", "Where are you?"}});
    }
    // Cid (9), no contact of Ann's, asks to join the group she advertises.
    void joinRequestFromCid() {
        MasterViewController::setGroupToAdvertise(tour);
        // Posted through the environment's notification center. The requester is user 9, whose
        // name only the responder supplies.
        app.t.env().notifications->post("bluetoothJoinRequested", json{{"acme-action", 302}, {"acme-objectID", "9"}});
        app.t.settle();
    }
    void bobAt(const std::string& event) {
        receive({{"acme-action", 305}, {"groupID", "17"}, {"userID", "6"},
                 {"event", event},     {"waypoint", 1},    {"time", "2026-12-10T10:05:00"}});
    }
    std::vector<std::pair<std::string, std::string>> shown() const {
        std::vector<std::pair<std::string, std::string>> texts;
        // Keeps just the summary and body of each recorded notice, in the order they were shown.
        for (const auto& notice : notifier->shown) texts.emplace_back(notice.summary, notice.body);
        return texts;
    }
    int selectedTab() const {
        auto* tabs = dynamic_cast<platform::ui::TabBarController*>(app.delegate->window()->rootViewController().get());
        // Gives -1 when the root is not a tab bar controller.
        return tabs ? tabs->selectedIndex() : -1;
    }
    std::string front() const { return app.driver->frontmostClass(); }

    AppFixture app;
    std::shared_ptr<RecordingSystemNotifier> notifier = std::make_shared<RecordingSystemNotifier>();
    std::shared_ptr<Group> tour;
};

using Texts = std::vector<std::pair<std::string, std::string>>;

TEST_F(SystemNoticesTest, AChatMessageNamesTheSenderAndAClickOpensTheirChat) {
    ASSERT_EQ(front(), "MapViewController");
    lookAway();
    chatFromBob();
    EXPECT_EQ(shown(), (Texts{{"Bob", "Where are you?"}}));
    // The notice's summary is the name loaded with a request for user 6.
    EXPECT_EQ(app.field(114, "loadID"), "6");

    // Queued before the click so the chat screen's history request gets this one message.
    app.t.http().queueJSONForAction(601, json::array({{{"messageID", "1"}, {"text", "Where are you?"},
                                                       {"fromUserID", "6"}, {"toUserID", "5"},
                                                       {"sent", "2026-12-10T10:00:00"}}}));
    ASSERT_TRUE(notifier->click(0));
    app.t.settle();
    EXPECT_EQ(selectedTab(), 2);
    ASSERT_EQ(front(), "ChatViewController");
    auto* chat = dynamic_cast<ChatViewController*>(app.driver->frontmost());
    ASSERT_TRUE(chat && chat->recipient);
    EXPECT_EQ(chat->recipient->userID, "6");
    EXPECT_EQ(app.field(601, "toUserID"), "6");
    EXPECT_EQ(app.driver->rows("chatTableView"), std::vector<std::string>{">> Where are you? | 10 Dec 2026, 10:00:00"});
}

TEST_F(SystemNoticesTest, AChatPushNamingNobodyStillShowsItsTextAndOpensTheContacts) {
    lookAway();
    receive({{"acme-action", 601}, {"text", "Hello"}});
    // An older service names nobody and sends no text.
    receive({{"acme-action", 601}});
    // With no sender no name is loaded and the summary falls back to "New message"; a missing text
    // gives an empty body.
    EXPECT_EQ(shown(), (Texts{{"New message", "Hello"}, {"New message", ""}}));
    EXPECT_EQ(app.sent(114), 0u);
    ASSERT_TRUE(notifier->click(1));
    app.t.settle();
    EXPECT_EQ(selectedTab(), 2);
    EXPECT_EQ(front(), "ContactsTableViewController");
}

TEST_F(SystemNoticesTest, AJoinRequestShowsThePromptsQuestionAndAClickShowsThePromptOrTheGroup) {
    lookAway();
    joinRequestFromCid();
    ASSERT_EQ(app.driver->alertMessage(), "Cid wants to join Tour");
    EXPECT_EQ(shown(), (Texts{{"Join request", "Cid wants to join Tour"}}));

    // Unanswered, the prompt is what the click brings up.
    ASSERT_TRUE(notifier->click(0));
    app.t.settle();
    EXPECT_EQ(app.driver->alertMessage(), "Cid wants to join Tour");
    EXPECT_EQ(selectedTab(), 0);

    // Answered meanwhile, the click opens the group.
    ASSERT_TRUE(app.driver->chooseAlertAction("Cancel"));
    app.t.settle();
    ASSERT_TRUE(notifier->click(0));
    app.t.settle();
    EXPECT_EQ(selectedTab(), 1);
    ASSERT_EQ(front(), "GroupDetailsViewController");
    EXPECT_EQ(dynamic_cast<GroupDetailsViewController*>(app.driver->frontmost())->group, tour);
}

TEST_F(SystemNoticesTest, AnArrivalSaysWhoArrivedWhereAndAClickOpensTheTripBoard) {
    app.driver->pickTab(3);
    lookAway();
    bobAt("departed");
    bobAt("passed");
    // The departed and passed events produce no desktop notice at all.
    EXPECT_TRUE(shown().empty()) << "only arrivals go to the desktop";
    bobAt("arrived");
    EXPECT_EQ(shown(), (Texts{{"Bob arrived at waypoint 1", "Tour"}}));

    ASSERT_TRUE(notifier->click(0));
    app.t.settle();
    EXPECT_EQ(selectedTab(), 0);
    EXPECT_EQ(front(), "TripBoardViewController");
    // The trip board is pushed onto the map's stack on tab 0, although tab 3 was selected before
    // looking away.
    EXPECT_EQ(app.driver->navigationStack(), (std::vector<std::string>{"MapViewController", "TripBoardViewController"}));
}

TEST_F(SystemNoticesTest, NothingGoesToTheDesktopWhileTheWindowIsActiveOrWithoutANotifier) {
    const std::vector<std::pair<const char*, std::function<void()>>> events{
        {"chat message", [this] { chatFromBob(); }},
        {"join request", [this] { joinRequestFromCid(); }},
        {"arrival", [this] { bobAt("arrived"); }}};
    // Each event runs twice: first with the window active, then inactive with no notifier. Neither
    // run may show a notice.
    for (const auto& [name, happen] : events) {
        app.application->setActive(true);
        happen();
        EXPECT_TRUE(shown().empty()) << name << " while the window is active";

        lookAway();
        // Removed for this one call and restored at once, so later events and the final checks
        // keep the notifier.
        app.t.env().systemNotifier = nullptr;
        happen();
        app.t.env().systemNotifier = notifier;
        EXPECT_TRUE(shown().empty()) << name << " without a notifier";
        // The join request leaves its prompt up, and it is cancelled so the next event starts with
        // no alert.
        if (app.driver->alert()) app.driver->chooseAlertAction("Cancel");
        app.t.settle();
    }
    // The in-app signs are there all the same.
    EXPECT_TRUE(app.t.logged("RELOAD_CHAT"));
    // The in-app banner names the waypoint by number only.
    EXPECT_EQ(app.driver->text("tripBanner"), "Bob arrived at 1");
}

TEST_F(SystemNoticesTest, ComingBackWhileTheSendersNameLoadsShowsNothing) {
    lookAway();
    // Routed without settling, so the name lookup is still pending when the window becomes active
    // again, and the notice is then never shown.
    AppDelegate::routeRemoteNotification({{"acme-action", 601}, {"fromUserID", "6"}, {"text", "Late"}});
    app.application->setActive(true);
    app.t.settle();
    EXPECT_TRUE(shown().empty());
}

}  // namespace
}  // namespace kelpa::testing
