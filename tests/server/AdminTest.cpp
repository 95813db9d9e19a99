// The admin address: health while the database answers, the metrics moving with the
// requests, and neither on the public address. Behind a trusted proxy the limits per address
// apply to the client the proxy names; from anybody else the header changes nothing.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "server/store/Database.h"
#include "tests/server/HttpTestClient.h"
#include "tests/server/TripFixture.h"

namespace kelpa::server::testing {
namespace {

using ::testing::HasSubstr;

// A sample of the metrics' text, by its series ("name{labels}"); -1 when absent.
double sample(const std::string& text, const std::string& series) {
    const auto at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    return std::stod(text.substr(at + series.size() + 2));
}

class AdminTest : public ServerFixture {
protected:
    HttpTestClient::Response admin(const std::string& path) { return HttpTestClient(server->adminPort()).get(path); }
};

TEST_P(AdminTest, HealthAndMetricsAreOnTheAdminAddressOnly) {
    ASSERT_NE(server->adminPort(), 0);
    const auto health = admin("/healthz");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, "ok\n");
    HttpTestClient publicAddress(server->port());
    EXPECT_EQ(publicAddress.get("/healthz").status, 404);
    EXPECT_EQ(publicAddress.get("/metrics").status, 404);
    EXPECT_EQ(admin("/api/v1.1/API.php").status, 404);

    auto ann = install();
    ann.registerEmail("ann@example.org", "Ann");
    const auto before = admin("/metrics").body;
    // Two reports refused (not joined anywhere), one word guess too many.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ann.call(200, {{"lati", "47.1"}, {"longi", "11.1"}}).value("code", -1), 1);
    for (int i = 0; i < 21; ++i) ann.call(311, {{"wordOne", "wrong"}, {"wordTwo", "words"}});
    const auto after = admin("/metrics").body;
    EXPECT_EQ(sample(after, R"(kelpa_requests_total{action="200",outcome="refused"})") -
                  std::max(0.0, sample(before, R"(kelpa_requests_total{action="200",outcome="refused"})")),
              2);
    EXPECT_EQ(sample(after, R"(kelpa_position_reports_total{outcome="refused"})"), 2);
    EXPECT_EQ(sample(after, R"(kelpa_throttle_refusals_total{kind="words"})"), 1);
    EXPECT_GE(sample(after, R"(kelpa_request_duration_seconds_count{action="200"})"), 2);
    EXPECT_EQ(sample(after, "kelpa_database_errors_total"), 0);
    EXPECT_GE(sample(after, "kelpa_push_connections"), 0);
    EXPECT_GE(sample(after, "kelpa_database_queue_depth"), 0);
}

TEST_P(AdminTest, HealthFailsWhileTheDatabaseDoesNotAnswer) {
    // Another connection holds the users table: the service's reads wait behind it.
    auto blocker = Database::open(database->url());
    blocker->begin();
    if (blocker->dialect() == "postgresql") blocker->execute("LOCK TABLE users IN ACCESS EXCLUSIVE MODE");
    else blocker->execute("UPDATE users SET display_name = display_name");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(admin("/healthz").status, 503);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    blocker->commit();
    EXPECT_EQ(admin("/healthz").status, 200);
}

TEST_P(AdminTest, OnlyATrustedProxyNamesTheClient) {
    // Registrations are limited per client address: 20 an hour.
    server->terminate();
    server = std::make_unique<ServerProcess>(database->url(), database->directory(),
                                             std::vector<std::string>{"--trusted-proxy", "127.0.0.2"});
    server->start();
    // Whether a registration from this connection, with this header, is taken.
    const auto registerFrom = [&](const std::string& local, const std::string& forwardedFor) {
        HttpTestClient http(server->port());
        http.setLocalAddress(local);
        const auto body = HttpTestClient::formEncode({{"action", "105"},
                                                      {"email", "p" + std::to_string(std::rand()) + "@example.org"},
                                                      {"password", std::string(64, 'a')},
                                                      {"displayName", "P"},
                                                      {"userID", "-4321"},
                                                      {"deviceID", Installation::randomDeviceId()}});
        return http.request("POST", "/api/v1.1/API.php", body,
                            {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Forwarded-For", forwardedFor}})
            .json()
            .contains("userID");
    };
    // Through the proxy, each client has its own 20.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(registerFrom("127.0.0.2", "198.51.100.1")) << i;
    EXPECT_FALSE(registerFrom("127.0.0.2", "198.51.100.1"));
    EXPECT_TRUE(registerFrom("127.0.0.2", "198.51.100.2"));
    // Anybody else naming a fresh address in the header is still counted by their own.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(registerFrom("127.0.0.3", "198.51.100." + std::to_string(10 + i))) << i;
    EXPECT_FALSE(registerFrom("127.0.0.3", "198.51.100.99"));
    // The access log names the client the proxy vouched for.
    std::ifstream log(database->directory() + "/access.log");
    const std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_THAT(lines, HasSubstr("\"peer\":\"198.51.100.2\""));
    EXPECT_THAT(lines, ::testing::Not(HasSubstr("\"peer\":\"198.51.100.99\"")));
}

INSTANTIATE_TEST_SUITE_P(Server, AdminTest, ::testing::Values("sqlite", "postgresql"), engineName);

}  // namespace
}  // namespace kelpa::server::testing
