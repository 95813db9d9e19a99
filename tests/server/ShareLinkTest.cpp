// Share links: made only by members of an open group, never outliving the window, listed and
// revoked by members only, kept as a hash of their token, and leading nowhere once ended.
#include <gtest/gtest.h>

#include <algorithm>

#include "server/WallClock.h"
#include "server/web/ShareToken.h"
#include "tests/server/TripFixture.h"

namespace kelpa::server::testing {
namespace {

using nlohmann::json;

const json kNotMember = {{"code", 1}, {"info", "Not a member of this group"}};
const json kNoSuchLink = {{"code", 1}, {"info", "No such link"}};

// Ann leads a group open from a minute ago for another hour; Ben is a member, Eve is not.
class ShareLinkTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        if (IsSkipped()) return;
        for (auto* who : {&ann, &ben, &eve}) *who = std::make_unique<Installation>(install());
        ann->registerEmail("ann@example.org", "Ann");
        ben->registerEmail("ben@example.org", "Ben");
        eve->registerEmail("eve@example.org", "Eve");
        group = openGroup(*ann, "Tour", {ben.get()});
        end = WallClock::parse(WallClock::format(WallClock::now() + 3600)).value_or(0);
    }
    json create(Installation& who, const std::string& lifetime, const std::string& of = {}) {
        return who.call(320, {{"groupID", of.empty() ? group : of}, {"lifetime", lifetime}});
    }
    json list(Installation& who) { return who.call(321, {{"groupID", group}}); }
    std::vector<std::string> liveIds(Installation& who) {
        std::vector<std::string> out;
        for (const auto& link : list(who)) out.push_back(link.at("linkID"));
        return out;
    }
    static std::string tokenOf(const json& reply) {
        const std::string link = reply.value("link", "");
        return link.substr(link.rfind('/') + 1);
    }
    std::int64_t count(const std::string& where) const {
        return std::stoll(database->value("SELECT COUNT(*) FROM share_links WHERE " + where));
    }

    std::unique_ptr<Installation> ann, ben, eve;
    std::string group;
    std::int64_t end = 0;
};

TEST_P(ShareLinkTest, AMemberMakesALinkThatNeverOutlivesTheWindow) {
    const struct {
        const char* lifetime;
        std::int64_t seconds;  // 0: until the window ends
    } cases[] = {{"15m", 15 * 60}, {"1h", 3600}, {"8h", 0}, {"window", 0}};
    for (const auto& c : cases) {
        const auto before = WallClock::now();
        const auto reply = create(*ben, c.lifetime);
        ASSERT_EQ(reply.value("code", -1), 0) << c.lifetime << reply;
        const auto ends = WallClock::parse(reply.value("ends", "")).value_or(0);
        if (c.seconds == 0) {
            EXPECT_NEAR(static_cast<double>(ends), static_cast<double>(end), 2) << c.lifetime;
        } else {
            // An hour from now may already lie past the window's end, which was set an hour
            // from when the group was made: then the link ends with the window.
            EXPECT_GE(ends, std::min(end - 2, before + c.seconds)) << c.lifetime;
            EXPECT_LE(ends, std::min(end, WallClock::now() + c.seconds)) << c.lifetime;
        }
        // The link leads to this service; its token is kept only as a hash.
        const std::string link = reply.at("link");
        EXPECT_EQ(link.rfind("http://127.0.0.1:" + std::to_string(server->port()) + "/s/", 0), 0u) << link;
        const auto token = tokenOf(reply);
        EXPECT_TRUE(ShareToken::wellFormed(token)) << token;
        EXPECT_EQ(count("id = " + reply.at("linkID").get<std::string>() + " AND token_hash = '" +
                        ShareToken::hash(token) + "'"),
                  1);
        EXPECT_EQ(std::stoll(database->value("SELECT COUNT(*) FROM share_links WHERE token_hash LIKE '%" + token + "%'")),
                  0);
    }
    EXPECT_EQ(create(*ann, "2h"), (json{{"code", 1}, {"info", "Malformed field lifetime"}}));
    EXPECT_EQ(create(*ann, "").value("code", -1), 1);
    EXPECT_EQ(create(*eve, "1h"), kNotMember);

    // A group whose window has not opened yet has no links.
    const auto now = WallClock::now();
    const std::string later = ann->call(300, {{"description", "Later"},
                                              {"startTime", WallClock::format(now + 600)},
                                              {"endTime", WallClock::format(now + 7200)},
                                              {"groupType", "1"}})
                                  .at("groupID");
    EXPECT_EQ(create(*ann, "1h", later), (json{{"code", 1}, {"info", "The group's time window is not open"}}));
    EXPECT_EQ(count("group_id = " + later), 0);
}

TEST_P(ShareLinkTest, MembersListAndRevokeTheLiveLinks) {
    const auto first = create(*ann, "15m");
    const auto second = create(*ben, "1h");
    const auto third = create(*ann, "window");
    const std::vector<std::string> all{first.at("linkID"), second.at("linkID"), third.at("linkID")};
    // Soonest end first, with who made each and never a token.
    const auto listed = list(*ben);
    ASSERT_EQ(listed.size(), 3u) << listed;
    EXPECT_EQ(liveIds(*ben), all);
    EXPECT_EQ(listed[1].at("createdBy"), ben->userId());
    for (const auto& link : listed) {
        EXPECT_FALSE(link.contains("link")) << link;
        for (const auto& reply : {first, second, third})
            EXPECT_EQ(link.dump().find(tokenOf(reply)), std::string::npos) << link;
    }
    EXPECT_EQ(list(*eve), kNotMember);

    // Revoked by identifier or by the whole link; once only; by members only.
    EXPECT_EQ(eve->call(322, {{"groupID", group}, {"linkID", all[0]}}), kNotMember);
    EXPECT_EQ(ben->call(322, {{"groupID", group}, {"linkID", all[0]}}), kOk);
    EXPECT_EQ(ben->call(322, {{"groupID", group}, {"linkID", all[0]}}), kNoSuchLink);
    EXPECT_EQ(ann->call(322, {{"groupID", group}, {"link", second.at("link")}}), kOk);
    EXPECT_EQ(liveIds(*ann), std::vector<std::string>{all[2]});
    for (const auto* wrong : {"http://127.0.0.1/s/AAAAAAAAAAAAAAAAAAAAAA", "not a link", "/s/"})
        EXPECT_EQ(ann->call(322, {{"groupID", group}, {"link", wrong}}), kNoSuchLink) << wrong;
    // Another group's member cannot reach this group's link through their own group.
    const auto other = openGroup(*eve, "Elsewhere", {});
    EXPECT_EQ(eve->call(322, {{"groupID", other}, {"linkID", all[2]}}), kNoSuchLink);
    EXPECT_EQ(eve->call(322, {{"groupID", other}, {"link", third.at("link")}}), kNoSuchLink);
    EXPECT_EQ(liveIds(*ann), std::vector<std::string>{all[2]});
}

TEST_P(ShareLinkTest, LinksEndWithTheirTimeTheWindowAndTheGroup) {
    const auto soon = create(*ann, "15m");
    const auto whole = create(*ann, "window");
    ASSERT_EQ(liveIds(*ann).size(), 2u);
    // Its time is up.
    database->execute("UPDATE share_links SET ends_at = ends_at - 3600 WHERE id = " + soon.at("linkID").get<std::string>());
    EXPECT_EQ(liveIds(*ann), std::vector<std::string>{whole.at("linkID")});
    EXPECT_EQ(ann->call(322, {{"groupID", group}, {"linkID", soon.at("linkID")}}), kNoSuchLink);
    // The window closed.
    database->execute("UPDATE travel_groups SET end_time = end_time - 7200 WHERE id = " + group);
    EXPECT_TRUE(liveIds(*ann).empty());
    // The group is deleted, and its links with it.
    EXPECT_EQ(ann->call(303, {{"groupID", group}}), kOk);
    EXPECT_EQ(count("group_id = " + group), 0);
}

TEST_P(ShareLinkTest, APublicAddressNamesTheLinksAndMakingThemIsLimited) {
    server->terminate();
    server = std::make_unique<ServerProcess>(database->url(), database->directory(),
                                             std::vector<std::string>{"--public-url", "https://kelpa.example/"});
    server->start();
    ben->setPort(server->port());
    const auto first = create(*ben, "1h");
    EXPECT_EQ(first.value("link", "").rfind("https://kelpa.example/s/", 0), 0u) << first;
    // Thirty an hour per user.
    for (int i = 1; i < 30; ++i) ASSERT_EQ(create(*ben, "15m").value("code", -1), 0) << i;
    EXPECT_EQ(create(*ben, "15m"), (json{{"code", 1}, {"info", "Too many share links, try again later"}}));
}

INSTANTIATE_TEST_SUITE_P(Server, ShareLinkTest, ::testing::Values("sqlite", "postgresql"), engineName);

}  // namespace
}  // namespace kelpa::server::testing
