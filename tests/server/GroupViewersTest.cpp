// Who looks at a group's map: leases that downloads renew, that run out, and a push to the
// joined members whenever the set changes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/WallClock.h"
#include "server/push/GroupViewers.h"
#include "server/store/Database.h"
#include "server/store/Migrations.h"
#include "server/store/SqlStore.h"
#include "tests/server/TestDatabase.h"

namespace kelpa::server::testing {
namespace {

// Keeps the pushes instead of sending them.
class RecordingStore : public SqlStore {
public:
    using SqlStore::SqlStore;
    void publishPush(const std::vector<std::int64_t>& devices, const std::string& payload) override {
        pushes.push_back({devices.size(), nlohmann::json::parse(payload)});
    }
    std::vector<std::pair<std::size_t, nlohmann::json>> pushes;
};

// Ann and Ben joined to an open group, each with a push token; Cid a member not joined.
class GroupViewersTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!TestDatabase::available(GetParam())) GTEST_SKIP() << "KELPA_TEST_POSTGRES_URL is not set";
        database = std::make_unique<TestDatabase>(GetParam());
        db = Database::open(database->url());
        Migrations::apply(*db);
        store = std::make_unique<RecordingStore>(*db);
        GroupRow row;
        row.description = "Convoy";
        row.wordOne = "one";
        row.wordTwo = "two";
        row.startTime = now - 60;
        row.endTime = now + 3600;
        group = store->createGroup(row);
        for (auto* who : {&ann, &ben, &cid}) {
            const auto name = std::to_string(reinterpret_cast<std::uintptr_t>(who));
            *who = store->createEmailUser(name + "@example.org", "hash", name, now).value();
            store->addMember(group, *who, who == &ann);
        }
        for (auto* who : {&ann, &ben}) {
            const auto device = store->ensureDevice("key" + std::to_string(*who));
            store->setPushToken(device, "t" + std::to_string(*who));
            store->bindDevice(*who, device, now, 10);
            store->setJoined(group, *who, device, now);
        }
    }
    // The viewers each push named, as user identifiers.
    std::vector<std::vector<std::int64_t>> told() {
        std::vector<std::vector<std::int64_t>> out;
        for (const auto& [devices, push] : store->pushes) {
            EXPECT_EQ(push.at("acme-action"), 304);
            EXPECT_EQ(push.at("groupID"), std::to_string(group));
            EXPECT_EQ(devices, 2u);  // both joined members hear it
            std::vector<std::int64_t> viewers;
            for (const auto& id : push.at("viewers")) viewers.push_back(std::stoll(id.get<std::string>()));
            out.push_back(viewers);
        }
        store->pushes.clear();
        return out;
    }

    std::int64_t now = WallClock::now();
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<Database> db;
    std::unique_ptr<RecordingStore> store;
    std::int64_t group = 0, ann = 0, ben = 0, cid = 0;
};

using Told = std::vector<std::vector<std::int64_t>>;

TEST_P(GroupViewersTest, TheMembersHearOfEachChangeToWhoLooks) {
    EXPECT_TRUE(GroupViewers::watch(*store, group, ann, true, now));
    EXPECT_EQ(told(), (Told{{ann}}));
    EXPECT_TRUE(GroupViewers::watchedByOthers(*store, group, ben, now));
    EXPECT_FALSE(GroupViewers::watchedByOthers(*store, group, ann, now));
    // Saying it again changes nothing and tells nobody.
    GroupViewers::watch(*store, group, ann, true, now + 5);
    EXPECT_TRUE(told().empty());
    GroupViewers::renew(*store, group, ben, now + 5);  // Ben downloads: he looks too
    EXPECT_EQ(told(), (Told{{ann, ben}}));
    GroupViewers::watch(*store, group, ann, false, now + 6);
    EXPECT_EQ(told(), (Told{{ben}}));
    // Cid is a member but not joined: he cannot watch, and a download does not count.
    EXPECT_FALSE(GroupViewers::watch(*store, group, cid, true, now));
    GroupViewers::renew(*store, group, cid, now);
    EXPECT_TRUE(told().empty());
    EXPECT_FALSE(GroupViewers::watchedByOthers(*store, group, ben, now + 6));
}

TEST_P(GroupViewersTest, DownloadsKeepAWatchAliveAndItRunsOutWithoutThem) {
    const auto lease = GroupViewers::kLeaseSeconds;
    GroupViewers::renew(*store, group, ann, now);
    EXPECT_EQ(told(), (Told{{ann}}));
    EXPECT_EQ(store->watchingUntil(group, ann), now + lease);
    GroupViewers::renew(*store, group, ann, now + 10);  // plenty left: nothing written
    EXPECT_EQ(store->watchingUntil(group, ann), now + lease);
    GroupViewers::renew(*store, group, ann, now + lease / 2 + 1);
    EXPECT_EQ(store->watchingUntil(group, ann), now + lease + lease / 2 + 1);
    EXPECT_TRUE(told().empty());

    GroupViewers::expire(*store, now + lease + 5);  // still running
    EXPECT_TRUE(told().empty());
    EXPECT_TRUE(GroupViewers::watchedByOthers(*store, group, ben, now + lease + 5));
    GroupViewers::expire(*store, now + 2 * lease + 1);
    EXPECT_EQ(told(), (Told{{}}));
    EXPECT_FALSE(GroupViewers::watchedByOthers(*store, group, ben, now + 2 * lease + 1));
    EXPECT_EQ(store->watchingUntil(group, ann), std::nullopt);
    GroupViewers::expire(*store, now + 2 * lease + 60);  // told once
    EXPECT_TRUE(told().empty());
}

TEST_P(GroupViewersTest, LeavingEndsTheWatch) {
    GroupViewers::watch(*store, group, ben, true, now);
    store->clearJoined(group, ben);
    EXPECT_FALSE(GroupViewers::watchedByOthers(*store, group, ann, now));
    EXPECT_EQ(store->watchingUntil(group, ben), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Server, GroupViewersTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kelpa::server::testing
