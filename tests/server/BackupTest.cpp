// A backup taken while a member's device keeps sending fixes holds every fix the service had
// acknowledged when the backup began, and a service restored from it works.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "server/WallClock.h"
#include "tests/server/TripFixture.h"

namespace kelpa::server::testing {
namespace {

using nlohmann::json;

int runServerCommand(const std::string& arguments) {
    const int status = std::system((std::string(KELPA_SERVER_BINARY) + " " + arguments + " >/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Backup, ACopyTakenUnderLoadRestoresAWorkingServiceWithNothingAcknowledgedLost) {
    TestDatabase database("sqlite");
    auto server = std::make_unique<ServerProcess>(database.url(), database.directory());
    server->start();
    Installation ann(server->port(), Installation::randomDeviceId());
    ann.registerEmail("ann@example.org", "Ann");
    const auto now = WallClock::now();
    const std::string group = ann.call(300, {{"description", "Tour"},
                                             {"startTime", WallClock::format(now - 3600)},
                                             {"endTime", WallClock::format(now + 3600)},
                                             {"groupType", "1"}})
                                  .at("groupID");
    ASSERT_EQ(ann.call(305, {{"groupID", group}}), kOk);

    // Batches of ten fixes a second apart, one after the other, counted once acknowledged.
    constexpr int kBatches = 60, kPerBatch = 10;
    std::atomic<int> acknowledged{0};
    std::atomic<bool> sent{false};
    std::thread device([&] {
        Installation sender(server->port(), ann.deviceId());
        sender.setUserId(ann.userId());
        for (int b = 0; b < kBatches; ++b) {
            json fixes = json::array();
            for (int i = 0; i < kPerBatch; ++i) {
                const int n = b * kPerBatch + i;
                fixes.push_back({{"lati", 47.0 + n * 1e-4}, {"longi", 11.0}, {"time", WallClock::format(now - 3000 + n)}});
            }
            const auto reply = sender.call(203, {{"groupID", group}, {"fixes", fixes.dump()}});
            if (reply.value("stored", 0) != kPerBatch) break;
            acknowledged = (b + 1) * kPerBatch;
        }
        sent = true;
    });
    while (acknowledged < 10 * kPerBatch && !sent) std::this_thread::yield();
    const int before = acknowledged;
    const std::string copy = database.directory() + "/copy.db";
    const std::string live = database.url().substr(7);
    EXPECT_EQ(runServerCommand("backup --db sqlite:" + live + " " + copy), 0);
    device.join();
    ASSERT_EQ(acknowledged, kBatches * kPerBatch);
    server->terminate();

    // A copy that is not there is refused; the real one makes a new database.
    EXPECT_EQ(runServerCommand("restore --db sqlite:" + database.directory() + "/other.db " + live + "-nothing"), 1);
    const std::string restored = database.directory() + "/restored.db";
    ASSERT_EQ(runServerCommand("restore --db sqlite:" + restored + " " + copy), 0);
    server = std::make_unique<ServerProcess>("sqlite:" + restored, database.directory());
    server->start();
    ann.setPort(server->port());
    const auto track = ann.call(204, {{"groupID", group}});
    ASSERT_TRUE(track.is_array()) << track;
    EXPECT_GE(static_cast<int>(track.size()), before);
    EXPECT_LE(static_cast<int>(track.size()), kBatches * kPerBatch);
    // Every fix acknowledged before the backup began is there, the first `before` of them.
    for (int n = 0; n < before && n < static_cast<int>(track.size()); ++n)
        ASSERT_NEAR(track[n].at("lati").get<double>(), 47.0 + n * 1e-4, 1e-7) << n;
    EXPECT_EQ(ann.call(200, {{"lati", "47.5"}, {"longi", "11.0"}}).value("code", -1), 0);
    server->terminate();
    EXPECT_EQ(runServerCommand("backup --db postgresql://nowhere/kelpa " + copy), 2);
}

}  // namespace
}  // namespace kelpa::server::testing
