// The device's own fixes survive a restart, are handed out for sending oldest first and one
// group at a time, and stay within their bounds by thinning old fixes before dropping any.
#include "platform/location/FixStore.h"

#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelpa::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// On a whole minute, so the minutes thinned are the ones counted here.
const Clock::time_point kStart = Clock::from_time_t(1'764'999'960);

Location fixAt(Clock::time_point at, double latitude = 48.1) {
    Location fix;
    fix.coordinate = {latitude, 11.5};
    fix.horizontalAccuracy = 8;
    fix.altitude = 520;
    fix.timestamp = at;
    return fix;
}

std::vector<Clock::time_point> timesOf(const std::vector<StoredFix>& fixes) {
    std::vector<Clock::time_point> times;
    for (const auto& fix : fixes) times.push_back(fix.location.timestamp);
    return times;
}

class FixStoreTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return environment.home() / "fixes.sqlite"; }
    kelpa::testing::TestEnvironment environment;
};

TEST_F(FixStoreTest, KeepsEachFixOnceAndAcrossARestart) {
    {
        auto store = FixStore::open(file());
        ASSERT_TRUE(store);
        const auto first = store->add("7", "40", fixAt(kStart, 48.25));
        ASSERT_TRUE(first);
        // The same fix again (the map shares its last fix on every appearance) is the one kept.
        EXPECT_EQ(store->add("7", "40", fixAt(kStart, 48.25)), first);
        EXPECT_NE(store->add("7", "40", fixAt(kStart + 1s)), first);
        EXPECT_EQ(store->count(), 2);
    }
    auto reopened = FixStore::open(file());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->count(), 2);
    const auto kept = reopened->unsent("7", 10);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].groupID, "40");
    EXPECT_EQ(kept[0].location, fixAt(kStart, 48.25));
}

TEST_F(FixStoreTest, HandsOutUnsentFixesOldestFirstOneGroupAtATime) {
    auto store = FixStore::open(file());
    ASSERT_TRUE(store);
    // Made out of order: a live fix may be kept before an older one from another path.
    store->add("7", "40", fixAt(kStart + 2s));
    store->add("7", "40", fixAt(kStart));
    store->add("7", "41", fixAt(kStart + 5s));
    store->add("7", "40", fixAt(kStart + 1s));
    store->add("8", "40", fixAt(kStart - 10s));  // another user of this installation

    EXPECT_EQ(timesOf(store->unsent("7", 2)), (std::vector{kStart, kStart + 1s}));
    auto group40 = store->unsent("7", 10);
    ASSERT_EQ(group40.size(), 3u);
    std::vector<std::int64_t> ids;
    for (const auto& fix : group40) ids.push_back(fix.id);
    store->markSent(ids);
    // The next group's fixes come once the older ones are sent.
    const auto group41 = store->unsent("7", 10);
    ASSERT_EQ(group41.size(), 1u);
    EXPECT_EQ(group41[0].groupID, "41");
    store->remove({group41[0].id});
    EXPECT_TRUE(store->unsent("7", 10).empty());
    // Sent fixes stay for the device's own track.
    EXPECT_EQ(timesOf(store->fixes("7", "40", kStart + 1s)), (std::vector{kStart + 1s, kStart + 2s}));
    EXPECT_EQ(store->count(), 4);
}

TEST_F(FixStoreTest, FixesOlderThanTheAgeLimitGo) {
    auto store = FixStore::open(file(), {.maxAge = 24h, .maxFixes = 1000});
    ASSERT_TRUE(store);
    store->add("7", "40", fixAt(kStart));
    store->add("7", "40", fixAt(kStart + 23h));
    store->add("7", "40", fixAt(kStart + 24h + 1s));
    EXPECT_EQ(timesOf(store->fixes("7", "40", kStart - 1h)), (std::vector{kStart + 23h, kStart + 24h + 1s}));
}

TEST_F(FixStoreTest, AFullStoreThinsOldFixesToOneAMinuteBeforeDroppingAny) {
    auto store = FixStore::open(file(), {.maxAge = 24h, .maxFixes = 100});
    ASSERT_TRUE(store);
    // Five minutes of fixes every five seconds: 60, then 41 more, one over the limit.
    for (int i = 0; i < 101; ++i) store->add("7", "40", fixAt(kStart + i * 5s));
    const auto kept = timesOf(store->fixes("7", "40", kStart));
    ASSERT_LE(kept.size(), 90u);
    // The oldest minute keeps its first fix only; the newest fixes are all there.
    EXPECT_EQ(kept.front(), kStart);
    EXPECT_EQ(kept[1], kStart + 60s);
    EXPECT_EQ(kept.back(), kStart + 500s);
    EXPECT_EQ(kept[kept.size() - 2], kStart + 495s);
    EXPECT_EQ(store->count(), static_cast<std::int64_t>(kept.size()));

    // When one a minute is still too many, the oldest go.
    auto sparse = FixStore::open(environment.home() / "sparse.sqlite", {.maxAge = 24h, .maxFixes = 10});
    ASSERT_TRUE(sparse);
    for (int i = 0; i < 11; ++i) sparse->add("7", "40", fixAt(kStart + i * 1min));
    const auto left = timesOf(sparse->fixes("7", "40", kStart));
    ASSERT_EQ(left.size(), 9u);
    EXPECT_EQ(left.front(), kStart + 2min);
    EXPECT_EQ(left.back(), kStart + 10min);
}

TEST_F(FixStoreTest, AFileThatCannotBeOpenedGivesNoStoreAndSaysWhy) {
    std::filesystem::create_directories(environment.home() / "taken");
    std::string error;
    EXPECT_FALSE(FixStore::open(environment.home() / "taken", {}, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace kelpa::platform
