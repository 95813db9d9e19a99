// What the schema versions do to the rows of a database that has been in use.
#include <set>

#include <gtest/gtest.h>

#include "server/store/Database.h"
#include "server/store/Migrations.h"
#include "server/store/SqlStore.h"
#include "tests/server/TestDatabase.h"

namespace kelpa::server::testing {
namespace {

// The version before users and groups shared one counter and numbers were kept as E.164.
constexpr int kBeforeSharedIdentifiers = 5;

class MigrationTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!TestDatabase::available(GetParam())) GTEST_SKIP() << "KELPA_TEST_POSTGRES_URL is not set";
        database = std::make_unique<TestDatabase>(GetParam());
        db = Database::open(database->url());
    }
    std::int64_t newUser(SqlStore& store, const std::string& name) {
        return store.createEmailUser(name + "@example.org", "hash", name, 0).value_or(-1);
    }
    std::int64_t newGroup(SqlStore& store) {
        GroupRow group;
        group.description = "g";
        group.wordOne = "one";
        group.wordTwo = "two";
        return store.createGroup(group);
    }

    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<Database> db;
};

TEST_P(MigrationTest, UsersAndGroupsNeverShareAnIdentifier) {
    Migrations::apply(*db);
    SqlStore store(*db);
    std::set<std::int64_t> users, groups;
    for (int i = 0; i < 6; ++i) {
        users.insert(newUser(store, "u" + std::to_string(i)));
        groups.insert(newGroup(store));
        if (i % 2) groups.insert(newGroup(store));
    }
    std::set<std::int64_t> all(users.begin(), users.end());
    all.insert(groups.begin(), groups.end());
    EXPECT_EQ(all.size(), users.size() + groups.size());
    EXPECT_FALSE(all.contains(-1));
}

TEST_P(MigrationTest, ADatabaseInUseKeepsItsIdentifiersAndGivesNewOnesAboveThem) {
    Migrations::apply(*db, kBeforeSharedIdentifiers);
    // Users 1 to 3 and groups 1 to 4, as the separate counters gave them, with numbers as
    // clients wrote them then.
    const std::pair<const char*, const char*> users[] = {
        {"old0", "+49 151 1234-5678"}, {"old1", "+491(212)555-7777"}, {"old2", "not a number"}};
    for (const auto& [name, number] : users) {
        db->execute("INSERT INTO users (display_name, email, phone_number, phone_verified, created) "
                    "VALUES ($1, $2, $3, 1, 0)",
                    {std::string(name), std::string(name) + "@example.org", std::string(number)});
    }
    for (int i = 0; i < 4; ++i) {
        db->execute("INSERT INTO travel_groups (description, created, group_type, start_time, end_time, word_one, "
                    "word_two) VALUES ('g', 0, 1, 0, 0, 'one', 'two')",
                    {});
    }
    EXPECT_EQ(db->query("SELECT MAX(id) FROM users", {}).at(0).integer(0), 3);
    Migrations::apply(*db);
    SqlStore store(*db);
    EXPECT_EQ(store.user(1)->displayName, "old0");
    EXPECT_EQ(newUser(store, "new"), 5);
    EXPECT_EQ(newGroup(store), 6);
    // Numbers read as E.164 from now on; what does not read as a number stays as it was.
    EXPECT_EQ(store.user(1)->phoneNumber, "+4915112345678");
    EXPECT_EQ(store.user(2)->phoneNumber, "+4912125557777");
    EXPECT_EQ(store.user(3)->phoneNumber, "not a number");
    EXPECT_EQ(store.usersByPhone("+4915112345678").size(), 1u);
}

TEST_P(MigrationTest, AnEmptyDatabaseStartsItsIdentifiersAtOne) {
    Migrations::apply(*db);
    SqlStore store(*db);
    EXPECT_EQ(newUser(store, "first"), 1);
    EXPECT_EQ(newGroup(store), 2);
}

INSTANTIATE_TEST_SUITE_P(Server, MigrationTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kelpa::server::testing
