/*
 * Drives the built GUI binary as a separate process through text commands: from the sign-in screen
 * through registration, phone verification and profile setup to the tabs. It runs against a real
 * service on a test database and a loopback tile server. SetUp prepares a private home with a
 * picture to choose, a GPX track and a runtime folder, then starts the service. The test starts
 * the app offscreen with the service, tiles, geocoder and routing pointed at loopback addresses.
 * Every command goes through run(), and after the app quits the test checks its exit, its log and
 * what reached the service and the tile server.
 */
#include "AppProcess.h"
#include "LoopbackHttpServer.h"
#include "QtApp.h"
#include "SmsOutbox.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/TestDatabase.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>

namespace kelpa::testing {
namespace {

namespace fs = std::filesystem;
using server::testing::ServerProcess;
using server::testing::TestDatabase;

// A map tile that says where it is, so screenshots show the map working.
std::string tilePicture(const std::string& path) {
    // The tile has a light background, a frame, a white line across it and the request path
    // written in the middle, and is returned as PNG bytes.
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xe9, 0xf1, 0xe4));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0xb8, 0xcc, 0xb0), 2));
    painter.drawRect(0, 0, 255, 255);
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff), 6));
    painter.drawLine(0, 180, 256, 120);
    painter.setPen(QColor(0x7a, 0x8f, 0x72));
    painter.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, QString::fromStdString(path));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A short walk in Munich as a GPX track.
void writeTrack(const fs::path& file) {
    // The track has two points ten seconds apart, passed to the app with --track.
    std::ofstream out(file);
    out << R"(<?xml version="1.0"?><gpx version="1.1" creator="test"><trk><trkseg>)"
        << R"(<trkpt lat="48.13743" lon="11.57549"><time>2026-03-02T09:00:00Z</time></trkpt>)"
        << R"(<trkpt lat="48.13760" lon="11.57600"><time>2026-03-02T09:00:10Z</time></trkpt>)"
        << R"(</trkseg></trk></gpx>)";
}

class OnboardingTest : public ::testing::Test {
protected:
    // Qt expects XDG_RUNTIME_DIR to be open to its owner only and warns otherwise, hence
    // owner_all. me.png is the file the picture chooser offers later. The service starts last,
    // after the files it serves from exist.
    void SetUp() override {
        qtApp();
        root = fs::path(database.directory()) / "app";
        fs::create_directories(root / "home" / "Pictures");
        fs::create_directories(shots);
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        QImage face(64, 64, QImage::Format_RGB32);
        face.fill(QColor(0xff, 0x98, 0x00));
        ASSERT_TRUE(face.save(QString::fromStdString((root / "home" / "Pictures" / "me.png").string())));
        writeTrack(root / "walk.gpx");
        service.start();
    }

    // Runs a command and expects it to succeed; the answer's value.
    std::string run(const std::string& line) {
        // A failed command fails the test but does not stop it, and the app's log is printed with
        // the answer.
        const auto answer = app.command(line);
        EXPECT_TRUE(answer.starts_with("ok")) << line << " -> " << answer << "\n--- app log ---\n" << app.log();
        // Drops the "ok " prefix, so "ok no" gives "no". A bare "ok" gives an empty string.
        return answer.size() > 3 ? answer.substr(3) : "";
    }
    void screenshot(const std::string& name) {
        // The app writes the picture and answers with its path. 390×844 is the size every
        // screenshot is expected to have.
        const auto path = run("screenshot " + name);
        const QImage image(QString::fromStdString(path));
        EXPECT_EQ(image.size(), QSize(390, 844)) << path;
    }
    void typeInto(const std::string& field, const std::string& text) {
        // Clicking first focuses the field, so the keys go into it.
        run("click " + field);
        run("keys " + text);
    }

    // Members are built in declaration order: the database comes first because the service and the
    // app log use its URL and directory.
    TestDatabase database{"sqlite"};
    ServerProcess service{database.url(), database.directory()};
    // Every request gets a 200 answer with a picture of its own path, so any tile the app asks for
    // exists.
    LoopbackHttpServer tiles{[](const std::string& raw) {
        return LoopbackHttpServer::Reply{200, tilePicture(LoopbackHttpServer::requestPath(raw)), "image/png"};
    }};
    fs::path root;
    fs::path shots = fs::path(KELPA_SCREENSHOT_DIR);
    AppProcess app{KELPA_GUI_BINARY, fs::path(database.directory()) / "app.log"};
};

TEST_F(OnboardingTest, ANewPersonRegistersVerifiesThePhoneSetsUpTheProfileAndReachesTheTabs) {
    const std::string serviceURL = "http://127.0.0.1:" + std::to_string(service.port());
    // "offscreen" lets the app run without a display. KELPA_HOME is where preferences.json is read
    // after the run.
    app.start({"--service", serviceURL, "--simulated-radio", "--track", (root / "walk.gpx").string(),
               "--screenshot-dir", shots.string()},
              {{"QT_QPA_PLATFORM", "offscreen"},
               {"KELPA_HOME", (root / "installation").string()},
               {"HOME", (root / "home").string()},
               {"XDG_RUNTIME_DIR", (root / "runtime").string()},
               {"KELPA_RADIO_DIR", (root / "radio").string()},
               {"KELPA_TILE_URL", tiles.url() + "/{z}/{x}/{y}.png"},
               {"KELPA_GEOCODER_URL", "http://127.0.0.1:9"},
               {"KELPA_ROUTING_URL", "http://127.0.0.1:9"}});

    // Nobody is signed in: the sign-in screen, its map around the device.
    run("wait-screen AuthViewController 30");
    run("settle");
    run("wait-tiles 20");
    screenshot("01-sign-in");
    const auto heard = run("accessible");
    for (const char* name : {"E-mail", "Password", "Sign in"}) {
        // The answer separates names with " ; ", so each label is searched with a separator on
        // both sides and a longer name that contains it does not count.
        EXPECT_NE(heard.find(std::string(" ; ") + name + " ; "), std::string::npos) << name << ": " << heard;
    }

    run("click registration");
    run("wait-screen RegistrationViewController");
    EXPECT_EQ(run("stack"), "AuthViewController RegistrationViewController");
    typeInto("displayName", "Anna Berg");
    typeInto("email", "anna@example.org");
    typeInto("password", "secret-123");
    // Ends editing before the field's text is read back.
    run("tap-outside");
    EXPECT_EQ(run("text displayName"), "Anna Berg");
    screenshot("02-registration");
    run("click registrate");

    run("wait-screen PhoneVerificationViewController 30");
    screenshot("03-phone-verification");
    // Verification stays disabled until a code has been sent.
    EXPECT_EQ(run("enabled verifyButton"), "no");
    // A number that is no phone number is not texted.
    typeInto("phoneNumber", "12");
    run("click sendVerificationCode");
    run("wait-alert");
    // rfind at position 0 checks that the alert starts with its title and message.
    EXPECT_EQ(run("alert").rfind("Phone number | \"12\" is not a phone number.", 0), 0u) << run("alert");
    screenshot("03a-not-a-phone-number");
    run("choose OK");
    // No outbox file means nothing was texted for the refused number.
    EXPECT_FALSE(fs::exists(service.outboxPath()));
    run("type phoneNumber 0170 1234567");
    run("click sendVerificationCode");
    // The button enabling is the sign that the service accepted the number and sent a code.
    run("wait-enabled verifyButton 30");
    // The code is the service's own: it went to the number in international form.
    const auto code = SmsOutbox::lastCodeTo(service.outboxPath(), "+491701234567");
    ASSERT_TRUE(code) << "no text message went out";
    // A wrong code is the service's to refuse; the screen says so in its own words.
    typeInto("verificationCode", *code == "1000" ? "1001" : "1000");
    run("click verifyButton");
    run("wait-alert 30");
    EXPECT_EQ(run("alert"), "Failed | code is not equal to code");
    screenshot("03b-wrong-code");
    run("choose OK");
    run("type verificationCode " + *code);
    screenshot("04-code-entered");
    run("click verifyButton");

    run("wait-screen ProfileSetupViewController 30");
    run("settle");
    EXPECT_EQ(run("text displayname"), "Anna Berg");
    screenshot("05-profile-setup");
    run("click selectFromLibrary");
    run("wait-screen ImagePickerController");
    run("settle");
    screenshot("06-picture-chooser");
    // This is the picture SetUp saved in the home's Pictures folder.
    run("click file-me.png");
    run("wait-screen ProfileSetupViewController 30");
    run("settle");
    screenshot("07-profile-picture");

    run("click finish");
    run("wait-screen MapViewController 30");
    run("settle");
    screenshot("08-tabs");
    run("click tab1");
    run("settle");
    EXPECT_EQ(run("front"), "GroupsTableViewController");
    screenshot("09-groups-tab");

    run("quit");
    // The app has ten seconds to quit, and it must exit normally with status 0.
    const int status = app.waitForExit(std::chrono::seconds(10));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status << "\n" << app.log();

    // What QML said while it ran: nothing.
    const std::string log = app.log();
    // QML warnings name the qrc:/ file they come from, so a log without "qrc:/" means QML reported
    // nothing.
    EXPECT_EQ(log.find("qrc:/"), std::string::npos) << log;
    // The picture went to the service, and the tiles came from the loopback server only.
    const auto userID = nlohmann::json::parse(std::ifstream(root / "installation" / "preferences.json"), nullptr, false)
                            .value("kUserID", std::string());
    EXPECT_FALSE(userID.empty());
    // The service stores the uploaded picture under the account ID.
    EXPECT_TRUE(fs::exists(fs::path(database.directory()) / "profiles" / (userID + ".jpg"))) << userID;
    EXPECT_FALSE(tiles.requests().empty());
    // Every tile request has to carry the app's own User-Agent.
    for (const auto& request : tiles.requests()) {
        EXPECT_NE(LoopbackHttpServer::headOf(request).find("User-Agent: Kelpa/"), std::string::npos);
    }
}

}  // namespace
}  // namespace kelpa::testing
