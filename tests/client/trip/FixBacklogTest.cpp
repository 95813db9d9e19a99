// Fixes the service does not have yet go out oldest first, 500 a request, one request at a
// time; a batch without an answer stays for the next round, a refused one is given up.
#include "client/model/User.h"
#include "client/service/DateFormat.h"
#include "client/trip/FixBacklog.h"
#include "platform/location/FixStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelpa {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform::FakeHttpClient;

class FixBacklogTest : public ::testing::Test {
protected:
    // `keep` needs both a fix store and a signed-in user, as the last test shows, so every test
    // starts with a store in the test home and user "5".
    FixBacklogTest() {
        t.env().fixStore = platform::FixStore::open(t.home() / "fixes.sqlite");
        auto ann = std::make_shared<User>();
        ann->userID = "5";
        User::setCurrentUser(ann);
    }
    // Fixes a second apart in the group, from the main queue's now on.
    void make(const std::string& groupID, int count) {
        // `made_` carries on across calls, so times keep rising across groups: two fixes for one
        // group and one for another take now+0s, +1s and +2s.
        for (int i = 0; i < count; ++i) {
            platform::Location fix;
            fix.coordinate = {48.0 + i * 1e-5, 11.0};
            fix.timestamp = t.loop().now() + made_++ * 1s;
            FixBacklog::current().keep(groupID, fix);
        }
    }
    // Each batch sent: its group and its fixes' times.
    std::vector<std::pair<std::string, std::vector<std::string>>> batches() {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        // Forms come back in send order; a missing fixes field reads as an empty list and a
        // missing group as "".
        for (const auto& form : t.http().formsForAction(203)) {
            std::vector<std::string> times;
            for (const auto& fix : json::parse(FakeHttpClient::field(form, "fixes").value_or("[]")))
                times.push_back(fix.at("time"));
            out.emplace_back(FakeHttpClient::field(form, "groupID").value_or(""), times);
        }
        return out;
    }
    void answerBatches(std::function<std::optional<json>(const json& fixes)> answer) {
        t.http().setResponder([answer](const platform::HttpRequest& request) -> std::optional<platform::HttpResponse> {
            const auto form = platform::FormEncoding::decode(request.body);
            // Only action 203 is answered; any other request, and any case where `answer` returns
            // nothing, gets no response at all.
            if (FakeHttpClient::field(form, "action") != "203") return std::nullopt;
            auto reply = answer(json::parse(FakeHttpClient::field(form, "fixes").value_or("[]")));
            if (!reply) return std::nullopt;
            return FakeHttpClient::json(*reply);
        });
    }
    // The limit of 100000 is far above any count made here, so every unsent fix of user "5" is
    // counted.
    std::size_t unsent() { return t.env().fixStore->unsent("5", 100000).size(); }

    testing::TestEnvironment t;
    int made_ = 0;
};

TEST_F(FixBacklogTest, SendsOldestFirstInBatchesOfFiveHundredOneAtATime) {
    // 1201 fixes make batches of 500, 500 and 201; each reply claims every fix of its batch as
    // stored.
    make("17", 1201);
    answerBatches([](const json& fixes) { return json{{"code", 0}, {"stored", fixes.size()}}; });
    FixBacklog::current().sendRest();
    // Still sending right after `sendRest()`: the requests only run when the loop settles.
    EXPECT_TRUE(FixBacklog::current().sending());
    t.settle();

    const auto sent = batches();
    ASSERT_EQ(sent.size(), 3u);
    std::vector<std::string> all;
    for (const auto& [group, times] : sent) {
        EXPECT_EQ(group, "17");
        all.insert(all.end(), times.begin(), times.end());
    }
    EXPECT_EQ(sent[0].second.size(), 500u);
    EXPECT_EQ(sent[2].second.size(), 201u);
    // The first fix sent is the oldest, stamped with the loop's now because `made_` started at 0.
    EXPECT_EQ(all.front(), DateFormat::formatWire(t.loop().now()));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // 1201 distinct times across the three batches means no fix was sent twice.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 1201u);
    EXPECT_EQ(unsent(), 0u);
    EXPECT_FALSE(FixBacklog::current().sending());
    // The logged line describes the last batch of 201.
    EXPECT_TRUE(t.logged("Fixes sent: 201 of 201 new"));
}

TEST_F(FixBacklogTest, WhatTheServiceDidNotTakeStaysAndWhatItRefusedIsGivenUp) {
    struct Case {
        const char* name;
        std::optional<json> reply;
        std::size_t unsentAfter;
    };
    const std::vector<Case> cases{
        {"no answer", std::nullopt, 3},
        {"could not complete",
         json{{"code", 1}, {"info", "The service could not complete the request, please try again"}}, 3},
        {"not a member", json{{"code", 1}, {"info", "Not a member of this group"}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes whatever earlier cases left unsent, so each case starts with exactly the three
        // fixes made next.
        t.env().fixStore->remove([&] {
            std::vector<std::int64_t> ids;
            for (const auto& fix : t.env().fixStore->unsent("5", 1000)) ids.push_back(fix.id);
            return ids;
        }());
        make("17", 3);
        const auto before = t.http().formsForAction(203).size();
        answerBatches([&](const json&) { return c.reply; });
        FixBacklog::current().sendRest();
        t.settle();
        // One request, and the round ends either way.
        EXPECT_EQ(t.http().formsForAction(203).size(), before + 1);
        EXPECT_FALSE(FixBacklog::current().sending());
        // Both refusals carry code 1; only the info text separates the retryable one, which keeps
        // 3 fixes, from the one that drops them.
        EXPECT_EQ(unsent(), c.unsentAfter);
    }
}

TEST_F(FixBacklogTest, TheLiveFixTakenStartsTheRestAndEachGroupGoesOnItsOwn) {
    make("17", 2);
    make("18", 1);
    platform::Location live;
    live.timestamp = t.loop().now() + 60s;
    // The live fix is kept like any other fix and gets an ID; `delivered` then marks it as already
    // sent and starts sending the rest.
    const auto id = FixBacklog::current().keep("18", live);
    ASSERT_TRUE(id);
    answerBatches([](const json& fixes) { return json{{"code", 0}, {"stored", fixes.size()}}; });
    FixBacklog::current().delivered(*id);
    t.settle();
    const auto sent = batches();
    ASSERT_EQ(sent.size(), 2u);
    // Group "17" goes first because its fixes are the oldest. Each group gets its own request, and
    // group "18" sends only its one older fix.
    EXPECT_EQ(sent[0].first, "17");
    EXPECT_EQ(sent[0].second.size(), 2u);
    EXPECT_EQ(sent[1].first, "18");
    EXPECT_EQ(sent[1].second.size(), 1u);  // the live fix is not sent again
    EXPECT_EQ(unsent(), 0u);
}

TEST_F(FixBacklogTest, NothingIsKeptWithoutAStoreOrASignedInUser) {
    // Without a user nothing is kept, and without a store nothing is kept even for a signed-in
    // user.
    User::setCurrentUser(nullptr);
    platform::Location fix;
    EXPECT_FALSE(FixBacklog::current().keep("17", fix));
    User::setCurrentUser(std::make_shared<User>());
    t.env().fixStore.reset();
    EXPECT_FALSE(FixBacklog::current().keep("17", fix));
    // With no store, `sendRest()` does not start a round.
    FixBacklog::current().sendRest();
    EXPECT_FALSE(FixBacklog::current().sending());
}

}  // namespace
}  // namespace kelpa
