// The second step of planning a group: the creator's contacts and, when asked for, the users
// nearby are listed once each; the ticked ones go on to the next step, in the order ticked.
#include <gmock/gmock.h>

#include "PresenceAdvertiser.h"
#include "WizardFixture.h"

#include "platform/FormEncoding.h"
#include "platform/Image.h"

#include <map>

namespace kelpa::testing {
namespace {

using Presence = PresenceAdvertiser;

// Wraps a WizardFixture that walks the group wizard up to the contacts step; the helpers below
// script the service's replies for that step.
struct AddContacts : ::testing::Test {
    // The service knows these users by identifier (action 114); any other lookup gets no reply.
    void knownUsers(std::map<std::string, std::string> names) {
        // The responder sees every request. Returning nullopt hands the request on to the queued
        // replies, which is how contactsAre's 501 reply is still answered while this responder is
        // set.
        w.f.app.t.http().setResponder([names](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            const auto form = platform::FormEncoding::decode(request.body);
            if (platform::FakeHttpClient::field(form, "action") != "114") return std::nullopt;
            const auto id = platform::FakeHttpClient::field(form, "loadID").value_or("");
            auto found = names.find(id);
            if (found == names.end()) return std::nullopt;
            // The lookup reply is the same user JSON the contact list uses, built for the
            // requested id.
            return platform::HttpResponse{200, AppFixture::userJSON(id, found->second).dump()};
        });
    }
    void contactsAre(const std::vector<std::pair<std::string, std::string>>& users) {
        json list = json::array();
        for (const auto& [id, name] : users) list.push_back(AppFixture::userJSON(id, name));
        // The contacts come wrapped under "Contacts" and are queued once, so only the first
        // contacts request gets this answer.
        w.f.app.t.http().queueJSONForAction(501, json{{"Contacts", list}});
    }
    AddContactsToGroupViewController* open(bool bluetooth) {
        // Returns nullptr when the details step cannot be reached, which is why every test asserts
        // on the result.
        if (!w.details()) return nullptr;
        // Ticking the box is what makes the next step search for nearby users.
        if (bluetooth) w.f.driver.tap("bluetooth");
        w.f.driver.type("groupTitle", "Tour");
        EXPECT_TRUE(w.tap("next"));
        return w.front<AddContactsToGroupViewController>();
    }
    std::vector<std::string> rows() const { return w.f.driver.rows("contactsTableView"); }
    std::vector<std::string> selectedIDs(const AddContactsToGroupViewController& screen) const {
        std::vector<std::string> ids;
        // A user without an id shows up as "?", so a mismatch stays visible in the failure output.
        for (const auto& user : screen.selectedContacts) ids.push_back(user->userID.value_or("?"));
        return ids;
    }

    WizardFixture w;
};

TEST_F(AddContacts, WithoutTheBoxOnlyContactsAreListedAndNoRadioIsUsed) {
    // Dan advertises nearby, but with the box unticked no central manager is made and no lookup
    // (114) is sent.
    auto nearby = Presence::of("8");
    knownUsers({{"8", "Dan"}});
    contactsAre({{"6", "Bob"}, {"7", "Cleo"}});
    auto* screen = open(false);
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->centralManager);
    EXPECT_TRUE(screen->contactsTableView->allowsMultipleSelection());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bob", "Cleo"}));
    EXPECT_EQ(w.f.app.sent(114), 0u);
}

TEST_F(AddContacts, NearbyUsersJoinTheContactsOnceEachAndFailedLookupsAddNothing) {
    // Bob is a contact and nearby; Dan is only nearby; nobody answers for 9.
    auto bob = Presence::of("6");
    auto dan = Presence::of("8");
    auto unknown = Presence::of("9");
    knownUsers({{"6", "Bob"}, {"8", "Dan"}});
    contactsAre({{"6", "Bob"}, {"7", "Cleo"}});
    auto* screen = open(true);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->centralManager);
    // Two seconds of loop time let the scan find all three advertisers before the replies settle.
    w.f.app.t.loop().runFor(std::chrono::seconds(2));
    w.f.app.t.settle();
    EXPECT_TRUE(w.f.app.t.logged("CoreBluetooth BLE hardware is powered on and ready"));
    // One lookup goes out per advertiser, including Bob, who is already a contact, and 9, who gets
    // no answer.
    EXPECT_EQ(w.f.app.sent(114), 3u);
    // In the order the answers came: the contacts and the lookups run side by side.
    EXPECT_THAT(rows(), ::testing::UnorderedElementsAre("Bob", "Cleo", "Dan"));
    // Scanning goes on after the first users are found.
    EXPECT_TRUE(screen->centralManager->isScanning());
}

TEST_F(AddContacts, ContactsThatDoNotLoadLeaveTheNearbyUsers) {
    auto dan = Presence::of("8");
    // No contactsAre here, so the contacts request (501) goes unanswered while the nearby Dan is
    // still listed.
    knownUsers({{"8", "Dan"}});
    auto* screen = open(true);
    ASSERT_TRUE(screen);
    w.f.app.t.loop().runFor(std::chrono::seconds(2));
    w.f.app.t.settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Dan"}));
}

TEST_F(AddContacts, EachRowShowsItsCandidatesPicture) {
    // A 3 by 3 image with four channels per pixel needs 3 × 3 × 4 = 36 bytes, each set to 200.
    const platform::Image square{3, 3, std::vector<std::uint8_t>(36, 200)};
    const auto jpeg = platform::ImageCodec::encodeJPEG(square, 1.0);
    ASSERT_TRUE(jpeg);
    w.f.app.t.http().setResponder([&](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
        if (request.url.ends_with("/Profiles/7")) return platform::HttpResponse{200, *jpeg, {{"Content-Type", "image/jpeg"}}};
        // Only user 7 has a picture; every other profile picture gets a 404.
        if (request.url.find("/Profiles/") != std::string::npos) return platform::HttpResponse{404, ""};
        return std::nullopt;
    });
    contactsAre({{"6", "Bob"}, {"7", "Cleo"}});
    auto* screen = open(false);
    ASSERT_TRUE(screen);
    auto picture = [&](int row) { return screen->contactsTableView->cellForRowAtIndexPath({0, row})->imageView().image(); };
    ASSERT_TRUE(picture(0));
    ASSERT_TRUE(picture(1));
    // Bob's picture fails to load, so his row shows the default profile image.
    EXPECT_EQ(*picture(0), *User::getDefaultProfileImage());
    // A width of 3 shows that Cleo's row holds her own decoded picture.
    EXPECT_EQ(picture(1)->width, 3);
}

TEST_F(AddContacts, TicksAndUnticksReachTheNextStepExactly) {
    contactsAre({{"6", "Bob"}, {"7", "Cleo"}, {"8", "Dan"}});
    auto* screen = open(false);
    ASSERT_TRUE(screen);
    // The taps tick Dan, Bob and Cleo, then tap Dan again to untick him, leaving Bob and Cleo in
    // the order ticked.
    EXPECT_TRUE(w.f.driver.tapRow("contactsTableView", 2));
    EXPECT_TRUE(w.f.driver.tapRow("contactsTableView", 0));
    EXPECT_TRUE(w.f.driver.tapRow("contactsTableView", 1));
    EXPECT_TRUE(w.f.driver.tapRow("contactsTableView", 2));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bob ✓", "Cleo ✓", "Dan"}));
    EXPECT_EQ(selectedIDs(*screen), (std::vector<std::string>{"6", "7"}));
    EXPECT_TRUE(w.tap("next"));
    auto* step3 = w.front<AddStartEndViewController>();
    ASSERT_TRUE(step3);
    ASSERT_EQ(step3->users.size(), 2u);
    // Step 3 gets the screen's own user objects in the order ticked, along with the same group.
    EXPECT_EQ(step3->users[0], screen->contacts[0]);
    EXPECT_EQ(step3->users[1], screen->contacts[1]);
    EXPECT_EQ(step3->group, screen->group);

    // Back again: the contacts are asked anew, nothing is listed twice, the ticks stay.
    EXPECT_TRUE(w.f.driver.goBack());
    // The second contacts request has no queued reply, so unchanged rows show that nothing was
    // added twice and the ticks survived the trip back.
    w.f.app.t.settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bob ✓", "Cleo ✓", "Dan"}));
    // Unticking Bob leaves only Cleo (7) to go on to step 3.
    EXPECT_TRUE(w.f.driver.tapRow("contactsTableView", 0));
    EXPECT_TRUE(w.tap("next"));
    ASSERT_TRUE(w.front<AddStartEndViewController>());
    ASSERT_EQ(w.front<AddStartEndViewController>()->users.size(), 1u);
    EXPECT_EQ(w.front<AddStartEndViewController>()->users[0]->userID, "7");
}

TEST_F(AddContacts, ATickSurvivesANearbyUserArrivingAndATapStillUnticks) {
    contactsAre({{"6", "Bob"}});
    knownUsers({{"8", "Dan"}});
    auto* screen = open(true);
    ASSERT_TRUE(screen);
    // Bob is ticked before Dan arrives; Dan is added below him, so row 0 is still Bob and the
    // second tap unticks him.
    EXPECT_TRUE(w.f.driver.tapRow("contactsTableView", 0));
    auto dan = Presence::of("8");
    w.f.app.t.loop().runFor(std::chrono::seconds(2));
    w.f.app.t.settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bob ✓", "Dan"}));
    EXPECT_TRUE(w.f.driver.tapRow("contactsTableView", 0));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bob", "Dan"}));
    EXPECT_TRUE(screen->selectedContacts.empty());
}

}  // namespace
}  // namespace kelpa::testing
