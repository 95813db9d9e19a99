// The contact list: the numbers read from the address book once and sent as one comma list,
// the matched users listed with their pictures, a failed load keeping the rows, the pull
// asking again for the same numbers, a row opening the conversation, and the button opening
// the add-contact screen.
#include "ContactsFixture.h"

#include "client/contacts/AddContactViewController.h"
#include "client/contacts/ChatViewController.h"
#include "client/contacts/ContactsTableViewController.h"
#include "client/model/Message.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewCell.h"

namespace kelpa::testing {
namespace {

// Gives each test its own ContactsFixture and one contacts screen, which is given the fixture's
// storyboard in the constructor so it is in place before open() shows it.
struct ContactList : ::testing::Test {
    ContactList() { screen->setStoryboard(f.storyboard); }
    void open() { f.show(screen); }
    std::vector<std::string> rows() const { return f.driver.rows("contactsTableView"); }
    // Queues one reply to action 111, the request that carries the numbers. Each load needs its
    // own call, and a load with nothing queued goes unanswered.
    void matches(const json& users) { f.app.t.http().queueJSONForAction(111, users); }

    ContactsFixture f;
    std::shared_ptr<ContactsTableViewController> screen = std::make_shared<ContactsTableViewController>();
};

// This test uses a case table rather than the fixture because every case needs its own address
// book, read by a screen that is new in that case.
TEST(ContactListNumbers, SendsEveryNumberOfTheBookNormalisedButTheOwnOne) {
    struct Case {
        const char* name;
        std::vector<ContactsFixture::Person> people;
        bool granted;
        std::string sent;
    };
    const Case cases[] = {
        {"two numbers in their order, a person without any adds nothing",
         {{"Bob", {"+49 170 6", "0171 666"}}, {"Nobody", {}}, {"Cid", {"+491707"}}},
         true,
         "+491706,+49171666,+491707"},
        {"the own number is left out, duplicates stay",
         {{"Me", {"+49 170 12345"}}, {"Bob", {"+491706"}}, {"Bob again", {"+491706"}}},
         true,
         "+491706,+491706"},
        {"numbers abroad keep their country, what is no number stays out",
         {{"Zoe", {"+44 20 7946 0018", "+1 (212) 555-7777", "call me", "12", "905-555-1234"}}},
         true,
         "+442079460018,+12125557777,+499055551234"},
        {"access refused sends an empty list", {{"Bob", {"+491706"}}}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContactsFixture f;
        f.book(c.people, c.granted);
        auto list = std::make_shared<ContactsTableViewController>();
        f.show(list);
        // Exactly one numbers request goes out per showing: the book is read once, when the screen
        // loads.
        ASSERT_EQ(f.app.sent(111), 1u);
        // For example, "+49 170 6" gives +491706 and "0171 666" gives +49171666. "905-555-1234"
        // has no country code, so it is read in the home region; "12" and "call me" are dropped.
        EXPECT_EQ(f.numbersSent(), c.sent);
        // The screen never asks for the stored contact list (501); its rows come only from the
        // number match.
        EXPECT_EQ(f.app.sent(501), 0u);
    }
}

// Without a book set up, the request still goes out with an empty list, and its reply is still
// listed.
TEST(ContactListNumbers, WithoutAnAddressBookTheEmptyListGoesOut) {
    ContactsFixture f;
    f.app.t.http().queueJSONForAction(111, ContactsFixture::users({{"6", "Bob"}}));
    auto list = std::make_shared<ContactsTableViewController>();
    f.show(list);
    EXPECT_EQ(f.numbersSent(), "");
    EXPECT_EQ(f.driver.rows("contactsTableView"), (std::vector<std::string>{"Bob"}));
}

TEST_F(ContactList, ListsTheMatchesWithTheirPicturesAndKeepsThemOnAFailedLoad) {
    // servePictures answers the profile picture requests, so each row's shade can be compared with
    // shadeOf for that user's id.
    servePictures(f.app.t.http());
    f.book({{"Bob", {"+491706"}}, {"Cid", {"+491707"}}});
    matches(ContactsFixture::users({{"7", "Cid"}, {"6", "Bob"}}));
    open();
    // The rows follow the order of the service's reply (Cid before Bob), not the order of the
    // book.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Cid", "Bob"}));
    EXPECT_EQ(shadeIn(*screen->contactsTableView->cellForRowAtIndexPath({0, 0})), shadeOf("7"));
    EXPECT_EQ(shadeIn(*screen->contactsTableView->cellForRowAtIndexPath({0, 1})), shadeOf("6"));
    // The match also becomes the user's contacts.
    ASSERT_TRUE(User::getCurrentUser()->contacts);
    EXPECT_EQ(User::getCurrentUser()->contacts->size(), 2u);
    // The service gives nothing back: the rows stay.
    screen->setupContacts();
    f.app.t.settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Cid", "Bob"}));
}

TEST_F(ContactList, APullAsksAgainForTheNumbersReadAndAlwaysEndsTheIndicator) {
    f.book({{"Bob", {"+491706"}}});
    matches(ContactsFixture::users({{"6", "Bob"}}));
    open();
    // Edits to the book after loading do not reach the list: it was read once.
    f.book({{"Bob", {"+491706"}}, {"Dan", {"+491708"}}});
    auto control = screen->contactsTableView->refreshControl();
    // The first pull goes unanswered and the second gets a reply; the refresh indicator must stop
    // after both.
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answered" : "failed");
        if (answered) matches(ContactsFixture::users({{"6", "Bob"}, {"8", "Dan"}}));
        ASSERT_TRUE(f.driver.pullToRefresh("contactsTableView"));
        f.app.t.settle();
        EXPECT_FALSE(control->isRefreshing());
        // numbersSent takes the index of a request, so sent(111) - 1 selects the latest pull. Dan
        // is missing because the numbers read at load are reused.
        EXPECT_EQ(f.numbersSent(f.app.sent(111) - 1), "+491706");
        // An answered pull shows Dan even though his number was not sent, because the reply alone
        // decides the rows; a failed pull keeps the Bob row.
        EXPECT_EQ(rows(), answered ? (std::vector<std::string>{"Bob", "Dan"}) : (std::vector<std::string>{"Bob"}));
    }
    // The three requests are the first load and the two pulls.
    EXPECT_EQ(f.app.sent(111), 3u);
    // Appearing again does not reload.
    f.navigation->pushViewController(std::make_shared<TabPlaceholderViewController>("Other"), false);
    f.navigation->popViewControllerAnimated(false);
    f.app.t.settle();
    EXPECT_EQ(f.app.sent(111), 3u);
}

TEST_F(ContactList, ARowOpensTheChatWithTheConversationHandedOver) {
    f.book({{"Bob", {"+491706"}}});
    matches(ContactsFixture::users({{"6", "Bob"}, {"7", "Cid"}}));
    open();
    // The loaded round runs first; each round goes back to the list afterwards, so the failed
    // round opens its own chat.
    for (const bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "loaded" : "load failed");
        if (loaded) {
            // The conversation reply (601) is queued before the tap, since the tap sends the
            // request.
            f.app.t.http().queueJSONForAction(
                601, json::array({ContactsFixture::message("2", "6", "5", "Hi Ann"),
                                  ContactsFixture::message("1", "5", "6", "Hi Bob", "2026-03-02T07:00:00")}));
        }
        ASSERT_TRUE(f.driver.tapRow("contactsTableView", 0));
        // Only the loaded conversation opens the chat.
        EXPECT_EQ(f.driver.frontmostClass(), "ContactsTableViewController");
        // Once the loop settles, the chat is in front in both rounds; after a failed load it
        // simply has no rows.
        f.app.t.settle();
        auto* chat = dynamic_cast<ChatViewController*>(f.driver.frontmost());
        ASSERT_TRUE(chat);
        // The latest 601 request names the tapped contact, Bob (6), as the recipient.
        EXPECT_EQ(f.app.field(601, "toUserID", f.app.sent(601) - 1), "6");
        EXPECT_EQ(chat->recipient, screen->contacts[0]);
        EXPECT_EQ(chat->title(), "Bob");
        // The two message rows use different markers, and each shows its time in the display
        // format.
        EXPECT_EQ(f.driver.rows("chatTableView"),
                  loaded ? (std::vector<std::string>{">> Hi Ann | 02 Mar 2026, 08:00:00", "<< Hi Bob | 02 Mar 2026, 07:00:00"})
                         : std::vector<std::string>{});
        // Going back and settling returns to the list, so the next round can tap the row again.
        f.driver.goBack();
        f.app.t.settle();
    }
}

TEST_F(ContactList, TheButtonOpensAddingAContact) {
    // No reply is queued; the button works without any list having loaded.
    open();
    ASSERT_TRUE(f.driver.tap("addContactButton"));
    f.app.t.settle();
    EXPECT_EQ(f.driver.frontmostClass(), "AddContactViewController");
}

}  // namespace
}  // namespace kelpa::testing
