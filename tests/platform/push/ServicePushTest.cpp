// The push client against the real kelpa-server: the pushes its actions send, a token that
// is registered only after the first refusal, a restart of the service, and TLS.
#include "PushTestLoop.h"

#include "platform/push/PushToken.h"
#include "platform/push/WebSocketPushService.h"
#include "server/WallClock.h"
#include "tests/server/Installation.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/TestCertificate.h"
#include "tests/server/TestDatabase.h"

#include <gtest/gtest.h>

namespace kelpa::platform {
namespace {

using nlohmann::json;
using server::testing::Installation;
using server::testing::ServerProcess;
using server::testing::TestCertificate;
using server::testing::TestDatabase;

// The reply a successful call is expected to return.
const json kOk = {{"code", 0}};

// The push about a chat message: it names the sender and carries the text.
json chatFrom(const Installation& sender, const std::string& text) {
    // The payload expected for a chat push, keyed by the sender's user id and carrying the message
    // text.
    return {{"acme-action", 601}, {"fromUserID", sender.userId()}, {"text", text}};
}

class ServicePush : public ::testing::Test, protected kelpa::testing::PushTestLoop {
protected:
    // The client is released first so that it has stopped connecting before the server process
    // ends. A test that failed before starting a server leaves server null.
    void TearDown() override {
        push.reset();
        if (server) server->terminate();
    }

    void startServer(std::vector<std::string> arguments = {}) {
        // Every start uses the same database URL and directory, so a restart in one test finds the
        // same accounts and tokens.
        server = std::make_unique<ServerProcess>(database.url(), database.directory(), std::move(arguments));
        server->start();
    }
    // Read on the main queue before each connection attempt; the test changes it only
    // between runs of the loop.
    std::string baseURL() const { return scheme + "://127.0.0.1:" + std::to_string(server->port()); }
    // The URL lambda reads scheme and port at each attempt, so a test can switch to https before
    // the client is made. The device id is copied into its own lambda.
    void startPush(const Installation& device, WebSocketPushService::Options options = quickBackoff()) {
        push = std::make_unique<WebSocketPushService>([this] { return baseURL(); },
                                                      [id = device.deviceId()] { return id; }, t.env().preferences,
                                                      std::move(options));
        push->registerForRemoteNotifications(receiver);
        // The token reaches the receiver on registration, before the server has accepted it. A
        // receiver that already held a token would satisfy this wait at once.
        ASSERT_TRUE(waitFor([&] { return receiver->tokens.size() == 1; }));
    }
    std::string tokenHex() const { return PushToken::hex(receiver->tokens.at(0)); }
    // Counts connect lines across the whole log, so the count is cumulative: after one reconnect
    // it is 2.
    std::size_t connections() const { return linesContaining("push: connected to").size(); }

    // Each fixture instance builds its own sqlite-backed database.
    TestDatabase database{"sqlite"};
    std::unique_ptr<ServerProcess> server;
    std::string scheme = "http";
    std::unique_ptr<WebSocketPushService> push;
};

TEST_F(ServicePush, DeliversWhatTheServicesActionsPush) {
    startServer();
    Installation ann(server->port(), Installation::randomDeviceId());
    Installation ben(server->port(), Installation::randomDeviceId());
    ASSERT_FALSE(ann.registerEmail("ann@example.org", "Ann").empty());
    ASSERT_FALSE(ben.registerEmail("ben@example.org", "Ben").empty());

    // The app registers the token only once it has it, so the first attempts are refused.
    startPush(ann);
    // Until the token is registered, the client keeps retrying with the fixture's quick backoff
    // and logs each refusal.
    ASSERT_TRUE(waitFor([&] { return !linesContaining("does not know this device's token yet (HTTP 401)").empty(); }));
    EXPECT_EQ(connections(), 0u);
    // Registering the hex token through an anonymous call lets the next attempt through.
    EXPECT_EQ(ann.anonymous(106, {{"token", tokenHex()}}), kOk);
    ASSERT_TRUE(waitFor([&] { return connections() == 1; }));

    EXPECT_EQ(ben.call(500, {{"contactID", ann.userId()}}), kOk);
    EXPECT_EQ(ben.call(600, {{"text", "Hi Ann"}, {"toUserID", ann.userId()}}), kOk);
    EXPECT_TRUE(waitFor([&] { return receiver->received(chatFrom(ben, "Hi Ann")); }));

    const auto now = server::WallClock::now();
    // startTime and endTime are written in the server's own format around its current time, so the
    // group is current when ben acts on it.
    const auto created = ann.call(300, {{"description", "Lakes"},
                                        {"startTime", server::WallClock::format(now - 60)},
                                        {"endTime", server::WallClock::format(now + 3600)},
                                        {"groupType", "1"}});
    ASSERT_EQ(created.at("code"), 0);
    // The group id from the reply feeds the following calls.
    const std::string group = created.at("groupID");
    EXPECT_EQ(ben.call(313, {{"groupID", group}}), kOk);
    // ben's call on the group yields a push to ann that names ben as the object.
    EXPECT_TRUE(waitFor([&] { return receiver->received({{"acme-action", 302}, {"acme-objectID", ben.userId()}}); }));

    EXPECT_EQ(ann.call(306, {{"groupID", group}, {"inviteID", ben.userId()}}), kOk);
    EXPECT_EQ(ben.call(305, {{"groupID", group}}), kOk);
    EXPECT_TRUE(waitFor([&] { return receiver->received({{"acme-action", 301}}); }));
    // Every push in this test came over the one connection opened after registration.
    EXPECT_EQ(connections(), 1u);
}

TEST_F(ServicePush, ReconnectsWhenTheServiceComesBack) {
    startServer();
    Installation ann(server->port(), Installation::randomDeviceId());
    Installation ben(server->port(), Installation::randomDeviceId());
    ann.registerEmail("ann@example.org", "Ann");
    ben.registerEmail("ben@example.org", "Ben");
    ASSERT_EQ(ben.call(500, {{"contactID", ann.userId()}}), kOk);
    startPush(ann);
    ASSERT_EQ(ann.anonymous(106, {{"token", tokenHex()}}), kOk);
    ASSERT_TRUE(waitFor([&] { return connections() == 1; }));

    server->terminate();
    // The test waits for the client to notice the drop before restarting, so the count below
    // reflects a real reconnect.
    ASSERT_TRUE(waitFor([&] { return !linesContaining("push: lost the connection to").empty(); }));
    // The same service comes back on the same address; the device keeps its token.
    const auto port = server->port();
    server->start();
    // The client keeps asking for the same address, so the restart has to reuse the port.
    ASSERT_EQ(server->port(), port);
    // Two connect lines in total, the first connection and the reconnect; no token registration
    // call was made in between.
    ASSERT_TRUE(waitFor([&] { return connections() == 2; }));
    EXPECT_EQ(ben.call(600, {{"text", "Back?"}, {"toUserID", ann.userId()}}), kOk);
    EXPECT_TRUE(waitFor([&] { return receiver->received(chatFrom(ben, "Back?")); }));
}

TEST_F(ServicePush, SecureStreamTrustsOnlyWhatItIsToldTo) {
    // The certificate files live in the database's directory.
    TestCertificate certificate(database.directory());
    startServer({"--tls-cert", certificate.certificatePath(), "--tls-key", certificate.keyPath()});
    // Changes what baseURL returns, so the client targets the TLS server and its stream becomes
    // wss.
    scheme = "https";
    // Lets the installations' own calls trust the test certificate; the push client is not given
    // it here.
    const auto trusting = certificate.trustingClient();
    Installation ann(server->port(), Installation::randomDeviceId(), trusting.get());
    Installation ben(server->port(), Installation::randomDeviceId(), trusting.get());
    ann.registerEmail("ann@example.org", "Ann");
    ben.registerEmail("ben@example.org", "Ben");
    ASSERT_EQ(ben.call(500, {{"contactID", ann.userId()}}), kOk);
    const std::string stream = "wss://127.0.0.1:" + std::to_string(server->port()) + "/push";

    // The system's authorities do not know the test certificate.
    startPush(ann);
    ASSERT_EQ(ann.anonymous(106, {{"token", tokenHex()}}), kOk);
    // The handshake fails and is logged with the stream address, and no connection is counted.
    ASSERT_TRUE(waitFor([&] { return !linesContaining("push: TLS with " + stream + " failed: ").empty(); }));
    EXPECT_EQ(connections(), 0u);
    // The first client is dropped before one that trusts the certificate is made.
    push.reset();

    auto options = quickBackoff();
    options.extraCAFile = certificate.certificatePath();
    // A fresh receiver holds no tokens, so the one-token wait in startPush watches the new client.
    receiver = std::make_shared<kelpa::testing::RecordingReceiver>(loop);
    // It is the same installation, and the test makes no new token registration call before
    // expecting a connection.
    startPush(ann, options);
    ASSERT_TRUE(waitFor([&] { return connections() == 1; }));
    EXPECT_TRUE(t.logged("push: connected to " + stream));
    EXPECT_EQ(ben.call(600, {{"text", "Secure"}, {"toUserID", ann.userId()}}), kOk);
    EXPECT_TRUE(waitFor([&] { return receiver->received(chatFrom(ben, "Secure")); }));
}

}  // namespace
}  // namespace kelpa::platform
