// At most one frame of positions per group per second: the first at once, the rest held and
// merged to the latest position of each member.
#include <gtest/gtest.h>

#include "server/push/PositionCoalescer.h"

namespace kelpa::server {
namespace {

using nlohmann::json;
using Clock = PositionCoalescer::Clock;
using std::chrono::milliseconds;

json at(const std::string& user, double lati) { return json::array({{{"userID", user}, {"lati", lati}}}); }

TEST(PositionCoalescer, TheFirstGoesAtOnceLaterOnesWaitForTheWindowAndKeepTheLatestOfEachMember) {
    PositionCoalescer coalescer(milliseconds(1000));
    const auto t0 = Clock::time_point() + std::chrono::hours(1);
    EXPECT_EQ(coalescer.offer(7, at("1", 47.0), t0), at("1", 47.0));
    EXPECT_FALSE(coalescer.nextDue());
    EXPECT_FALSE(coalescer.offer(7, at("1", 47.1), t0 + milliseconds(100)));
    EXPECT_FALSE(coalescer.offer(7, at("2", 48.0), t0 + milliseconds(200)));
    EXPECT_FALSE(coalescer.offer(7, at("1", 47.2), t0 + milliseconds(300)));
    // Another group has a window of its own.
    EXPECT_EQ(coalescer.offer(8, at("3", 49.0), t0 + milliseconds(400)), at("3", 49.0));
    ASSERT_TRUE(coalescer.nextDue());
    EXPECT_EQ(*coalescer.nextDue(), t0 + milliseconds(1000));

    EXPECT_TRUE(coalescer.due(t0 + milliseconds(999)).empty());
    const auto frames = coalescer.due(t0 + milliseconds(1000));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 7);
    EXPECT_EQ(frames[0].second, json::array({at("1", 47.2)[0], at("2", 48.0)[0]}));

    // The frame just sent opened a new window: the next position waits for its end.
    EXPECT_FALSE(coalescer.offer(7, at("2", 48.1), t0 + milliseconds(1500)));
    EXPECT_EQ(*coalescer.nextDue(), t0 + milliseconds(2000));
    EXPECT_EQ(coalescer.due(t0 + milliseconds(2000)).at(0).second, at("2", 48.1));
    // A window that ended quietly lets the next position go at once.
    EXPECT_TRUE(coalescer.due(t0 + milliseconds(3000)).empty());
    EXPECT_EQ(coalescer.offer(7, at("1", 47.3), t0 + milliseconds(3001)), at("1", 47.3));
}

TEST(PositionCoalescer, AHeldLaterReportIsNotReplacedByAnEarlierOneThatCameAfterIt) {
    PositionCoalescer coalescer(milliseconds(1000));
    const auto t0 = Clock::time_point() + std::chrono::hours(1);
    const auto reported = [](double lati, const char* at) {
        return json::array({{{"userID", "1"}, {"lati", lati}, {"synchronized", at}}});
    };
    coalescer.offer(7, reported(47.0, "2026-03-02T08:00:00"), t0);
    coalescer.offer(7, reported(47.2, "2026-03-02T08:00:02"), t0 + milliseconds(100));
    coalescer.offer(7, reported(47.1, "2026-03-02T08:00:01"), t0 + milliseconds(200));
    EXPECT_EQ(coalescer.due(t0 + milliseconds(1000)).at(0).second, reported(47.2, "2026-03-02T08:00:02"));
}

TEST(PositionCoalescer, OnlyWellFormedPositionPushesAreTakenApart) {
    const auto push = PositionCoalescer::push(12, at("1", 47.0)).dump();
    const auto parsed = PositionCoalescer::parsePush(push);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->first, 12);
    EXPECT_EQ(parsed->second, at("1", 47.0));
    for (const std::string other : {R"({"acme-action":301})", R"({"acme-action":303,"groupID":12,"positions":[]})",
                                    R"({"acme-action":303,"groupID":"x","positions":[]})",
                                    R"({"acme-action":303,"groupID":"12"})", "{\"acme-action\":303"})
        EXPECT_FALSE(PositionCoalescer::parsePush(other)) << other;
}

}  // namespace
}  // namespace kelpa::server
