// Sharing a link to the joined group's live map: the chosen lifetime goes out with 320, the
// new link shows as text and as a QR code and is copied on request; the live links list
// their ends and a confirmed swipe revokes one; the service's refusals are shown as it words
// them.
#include "GroupsFixture.h"

#include "client/groups/ShareLinkViewController.h"
#include "platform/QRCode.h"
#include "platform/ui/Button.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ImageView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelpa::testing {
namespace {

// Every create reply in this file returns this string, and the shown text, the clipboard and the
// QR image are all compared with it, so the tests only need the copies to be identical.
constexpr const char* kLink = "https://kelpa.example/s/3q2-7wHkAbXo_9aV1c4YtQ";

// Tour (17) of Ann (5, signed in) and Bob (6), joined by Ann.
json sharedTour() {
    // The rows below expect links by "5" to read "Made by you" and links by "6" to read "Made by
    // User 6", which rests on these two members and on the signed-in user the fixture sets.
    return GroupsFixture::group("17", "Tour",
                                json::array({GroupsFixture::member("5", false, "D5"), GroupsFixture::member("6", true)}));
}

// A successful create reply with code 0. The default end is 10:00 on the same day as the listed
// creation time, and the list then shows only the time, "Ends 10:00".
json created(const std::string& linkID, const std::string& ends = "2026-03-02T10:00:00") {
    return {{"code", 0}, {"linkID", linkID}, {"link", kLink}, {"ends", ends}};
}

// One entry of the live-links reply. Every entry names group "17" and the same creation time, so
// rows differ only in their end and their maker.
json listed(const std::string& linkID, const std::string& ends, const std::string& by) {
    return {{"linkID", linkID}, {"groupID", "17"}, {"createdBy", by}, {"created", "2026-03-02T08:00:00"}, {"ends", ends}};
}

// Each instance builds its own fixture, so queued replies and sent counts never carry over between
// the iterations of a table-driven test.
struct ShareLinkScreen {
    // Opens the screen; its first load of the live links gets `links`, or no reply.
    explicit ShareLinkScreen(std::optional<json> links = json::array()) {
        // The 321 reply must be queued before f.show because showing the screen starts the first
        // load; a reply queued later would miss that load.
        Group::setJoinedGroup(group);
        if (links) f.app.t.http().queueJSONForAction(321, *links);
        screen->group = group;
        f.show(screen);
    }

    // Members initialise in declaration order, so f must stay above screen, which is looked up
    // through f.
    GroupsFixture f;
    std::shared_ptr<Group> group = Group::initWithJSON(sharedTour());
    // The cast gives the tests typed access to the screen's group and to kQRCodePixels.
    std::shared_ptr<ShareLinkViewController> screen =
        std::dynamic_pointer_cast<ShareLinkViewController>(f.screen("ShareLink"));
};

TEST(ShareLink, CreateSendsTheChosenLifetimeShowsTheLinkAndItsQRCodeAndCopiesIt) {
    // Each segment index is paired with the wire value expected in the lifetime field; index 3
    // sends "window", and the others send a duration.
    const std::pair<int, const char*> cases[] = {{0, "15m"}, {1, "1h"}, {2, "8h"}, {3, "window"}};
    for (const auto& [segment, lifetime] : cases) {
        SCOPED_TRACE(lifetime);
        ShareLinkScreen s;
        auto& driver = s.f.driver;
        // Before any create, the text, the copy button and the QR code are all hidden, so seeing
        // them later proves the create put them there.
        EXPECT_FALSE(driver.isVisible("linkText"));
        EXPECT_FALSE(driver.isVisible("copyLink"));
        EXPECT_FALSE(driver.isVisible("qrCode"));

        ASSERT_TRUE(driver.selectSegment("lifetimeSegment", segment));
        // Both replies are queued before the tap: first the create, then the list refresh that the
        // create triggers. The row's maker "5" makes it read "Made by you".
        s.f.app.t.http().queueJSONForAction(320, created("12"));
        s.f.app.t.http().queueJSONForAction(321, json::array({listed("12", "2026-03-02T10:00:00", "5")}));
        ASSERT_TRUE(driver.tap("createLink"));
        s.f.app.t.settle();
        EXPECT_EQ(s.f.app.field(320, "groupID"), "17");
        EXPECT_EQ(s.f.app.field(320, "lifetime"), lifetime);
        // A successful create raises no alert.
        EXPECT_FALSE(driver.alert());
        EXPECT_EQ(driver.text("linkText"), kLink);
        // The picture is the link's own symbol at the size the screen shows.
        const auto picture = driver.find<platform::ui::ImageView>("qrCode")->image();
        ASSERT_TRUE(picture);
        EXPECT_TRUE(driver.isVisible("qrCode"));
        // The image must equal kLink encoded at kQRCodePixels, so a change to either the content
        // or the size constant fails here.
        EXPECT_EQ(*picture, platform::QRCode::encode(kLink)->image(ShareLinkViewController::kQRCodePixels));
        // The list is fetched again and holds the new link.
        EXPECT_EQ(s.f.app.sent(321), 2u);
        EXPECT_EQ(driver.rows("linksTableView"), (std::vector<std::string>{"Ends 10:00 | Made by you"}));

        // The clipboard is empty until the copy tap, so the equality below proves the tap wrote to
        // it.
        EXPECT_FALSE(s.f.app.t.env().clipboard->text());
        ASSERT_TRUE(driver.tap("copyLink"));
        EXPECT_EQ(s.f.app.t.env().clipboard->text(), kLink);
        EXPECT_EQ(driver.text("copyLink"), "Copied");
    }
}

TEST(ShareLink, TheLiveLinksShowWhenTheyEndAndWhoMadeThem) {
    struct Case {
        const char* name;
        std::optional<json> links;
        std::vector<std::string> rows;
        std::optional<std::string> status;  // none: hidden
    };
    // In "three", an end on the creation day shows only the time ("14:30"), while a later day
    // shows the full date. Creator "99" is not a member of the group, so that row has no "Made by"
    // part. The status label stays hidden whenever there are rows.
    const Case cases[] = {
        {"three",
         json::array({listed("12", "2026-03-02T14:30:00", "5"), listed("13", "2026-03-04T07:15:00", "6"),
                      listed("14", "2026-03-04T07:15:00", "99")}),
         {"Ends 14:30 | Made by you", "Ends Mar 4, 2026, 07:15 | Made by User 6", "Ends Mar 4, 2026, 07:15"},
         std::nullopt},
        {"none", json::array(), {}, "No live links"},
        {"no reply", std::nullopt, {}, "Unknown Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShareLinkScreen s(c.links);
        // The first load sends the group's id.
        EXPECT_EQ(s.f.app.field(321, "groupID"), "17");
        EXPECT_EQ(s.f.driver.rows("linksTableView"), c.rows);
        EXPECT_EQ(s.f.driver.isVisible("linksStatus"), c.status.has_value());
        if (c.status) {
            EXPECT_EQ(s.f.driver.text("linksStatus"), *c.status);
        }
    }
}

// Creating first puts link "12" on show, so revoking "12" must also hide the text, the copy button
// and the QR code.
TEST(ShareLink, ASwipeRevokesAfterAConfirmationAndTheRowGoes) {
    ShareLinkScreen s;
    auto& driver = s.f.driver;
    auto& http = s.f.app.t.http();
    http.queueJSONForAction(320, created("12"));
    http.queueJSONForAction(321, json::array({listed("12", "2026-03-02T10:00:00", "5"),
                                              listed("13", "2026-03-02T11:00:00", "6")}));
    ASSERT_TRUE(driver.tap("createLink"));
    s.f.app.t.settle();
    ASSERT_EQ(driver.rows("linksTableView").size(), 2u);

    // deleteRow stands for the swipe; it only asks for confirmation, and nothing is sent until an
    // action is chosen.
    ASSERT_TRUE(driver.deleteRow("linksTableView", 0));
    EXPECT_EQ(driver.alertTitle(), "Revoke this link?");
    EXPECT_EQ(driver.alertActions(), (std::vector<std::string>{"Cancel", "Revoke"}));
    ASSERT_TRUE(driver.chooseAlertAction("Cancel"));
    s.f.app.t.settle();
    // Cancel sends no 322 and leaves both rows in place.
    EXPECT_EQ(s.f.app.sent(322), 0u);
    EXPECT_EQ(driver.rows("linksTableView").size(), 2u);

    // The revoke reply and a refreshed list without "12" are queued before the confirmation,
    // because the confirmation sends the revoke and the list is then loaded again.
    http.queueJSONForAction(322, json{{"code", 0}});
    http.queueJSONForAction(321, json::array({listed("13", "2026-03-02T11:00:00", "6")}));
    ASSERT_TRUE(driver.deleteRow("linksTableView", 0));
    ASSERT_TRUE(driver.chooseAlertAction("Revoke"));
    s.f.app.t.settle();
    EXPECT_EQ(s.f.app.field(322, "groupID"), "17");
    // Row 0 held link "12", so that is the id sent to revoke.
    EXPECT_EQ(s.f.app.field(322, "linkID"), "12");
    EXPECT_EQ(driver.rows("linksTableView"), (std::vector<std::string>{"Ends 11:00 | Made by User 6"}));
    // The link on show was the one revoked: it is offered no more.
    EXPECT_FALSE(driver.isVisible("linkText"));
    EXPECT_FALSE(driver.isVisible("copyLink"));
    EXPECT_FALSE(driver.isVisible("qrCode"));
    EXPECT_FALSE(driver.alert());
}

TEST(ShareLink, TheServicesRefusalsAreShownInItsWords) {
    struct Case {
        const char* name;
        int action;
        std::optional<json> reply;
        const char* title;
        const char* message;
    };
    // The alert title depends on the action, and the message is the service's info text word for
    // word; with no reply the message is "Unknown Error".
    const Case cases[] = {
        {"window closed", 320, json{{"code", 1}, {"info", "The group's time window is not open"}}, "Link not created",
         "The group's time window is not open"},
        {"too many", 320, json{{"code", 1}, {"info", "Too many share links, try again later"}}, "Link not created",
         "Too many share links, try again later"},
        {"no reply", 320, std::nullopt, "Link not created", "Unknown Error"},
        {"no such link", 322, json{{"code", 1}, {"info", "No such link"}}, "Link not revoked", "No such link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list starts with one row by "6", so the revoke case has a row 0 to swipe.
        ShareLinkScreen s(json::array({listed("12", "2026-03-02T10:00:00", "6")}));
        auto& driver = s.f.driver;
        // For "no reply" nothing is queued, so the request goes unanswered.
        if (c.reply) s.f.app.t.http().queueJSONForAction(c.action, *c.reply);
        if (c.action == 320) {
            ASSERT_TRUE(driver.tap("createLink"));
        } else {
            ASSERT_TRUE(driver.deleteRow("linksTableView", 0));
            ASSERT_TRUE(driver.chooseAlertAction("Revoke"));
        }
        s.f.app.t.settle();
        EXPECT_EQ(driver.alertTitle(), c.title);
        EXPECT_EQ(driver.alertMessage(), c.message);
        ASSERT_TRUE(driver.chooseAlertAction("OK"));
        s.f.app.t.settle();
        // After OK, no link is shown and create is enabled again, so a refusal leaves the screen
        // ready for another try.
        EXPECT_FALSE(driver.isVisible("linkText"));
        EXPECT_TRUE(driver.isEnabled("createLink"));
    }
}

}  // namespace
}  // namespace kelpa::testing
