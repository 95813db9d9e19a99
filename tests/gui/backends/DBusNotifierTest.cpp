// Notices through the desktop's notification service over D-Bus, against a stand-in service on
// a private session bus: what Notify carries, a click bringing the window up before the notice
// opens its screen, notices forgotten once closed, and the app going on without a bus or a
// service, with one log line.
#include "FakeNotificationService.h"
#include "PrivateSessionBus.h"
#include "QtTestApplication.h"
#include "TestEnvironment.h"
#include "gui/backends/DBusNotifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelpa::testing {
namespace {

using platform::ui::DBusNotifier;
using platform::ui::SystemNotification;

class DBusNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        service = std::make_unique<FakeNotificationService>(address());
        ASSERT_TRUE(service->registered());
        notifier = std::make_unique<DBusNotifier>(appConnection(), [this] { events.push_back("bring up"); });
    }
    void TearDown() override {
        notifier.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }

    QString address() const { return QString::fromStdString(bus.address()); }
    QDBusConnection appConnection() { return QDBusConnection::connectToBus(address(), QStringLiteral("app")); }
    bool waitFor(const std::function<bool()>& condition) { return pumpUntil(t, condition); }
    // Shows a notice whose click is recorded as "open SUMMARY"; its identifier at the service,
    // 0 when it did not get there.
    uint show(const std::string& summary, const std::string& body = "") {
        notifier->show(SystemNotification{summary, body, [this, summary] { events.push_back("open " + summary); }});
        // Once the answer is back, so is every signal the service sent before it.
        const auto shownBefore = service->notices().size();
        if (!waitFor([&] { return service->notices().size() > shownBefore && notifier->awaitingAnswers() == 0; }))
            return 0;
        return service->notices().back().id;
    }

    TestEnvironment t;
    PrivateSessionBus bus{t.home() / "bus"};
    std::unique_ptr<FakeNotificationService> service;
    std::unique_ptr<DBusNotifier> notifier;
    std::vector<std::string> events;
};

TEST_F(DBusNotifierTest, ANoticeCarriesTheAppsNameIconDesktopEntryAndTheDefaultAction) {
    ASSERT_NE(show("Bob", "Where are you? \u2013 at the lake"), 0u);
    const auto& notice = service->notices().back();
    EXPECT_EQ(notice.appName, "Kelpa");
    EXPECT_EQ(notice.replacesId, 0u);
    EXPECT_EQ(notice.appIcon, "kelpa");
    EXPECT_EQ(notice.summary, "Bob");
    EXPECT_EQ(notice.body, QString::fromUtf8("Where are you? \u2013 at the lake"));
    EXPECT_EQ(notice.actions, (QStringList{"default", "Open"}));
    EXPECT_EQ(notice.hints.value("desktop-entry").toString(), "kelpa");
    EXPECT_EQ(notice.timeout, -1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(t.logLines().empty());
}

TEST_F(DBusNotifierTest, AClickBringsTheWindowUpThenOpensThatNoticesScreen) {
    const uint first = show("Bob");
    const uint second = show("Join request");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(notifier->openCount(), 2u);

    service->click(second);
    ASSERT_TRUE(waitFor([&] { return notifier->openCount() == 1; }));
    EXPECT_EQ(events, (std::vector<std::string>{"bring up", "open Join request"}));

    // Another action, another app's notice, or one already closed: nothing opens.
    service->click(first, QStringLiteral("reply"));
    service->click(first + 100);
    service->click(second);
    const uint marker = show("Marker");
    ASSERT_NE(marker, 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"bring up", "open Join request"}));
}

TEST_F(DBusNotifierTest, ANoticeThatExpiredIsForgotten) {
    const uint id = show("Ann arrived at waypoint 2");
    ASSERT_NE(id, 0u);
    service->expire(id);
    ASSERT_TRUE(waitFor([&] { return notifier->openCount() == 0; }));
    service->click(id);
    ASSERT_NE(show("Marker"), 0u);
    EXPECT_TRUE(events.empty());
}

// The service may click or close a notice before its answer to Notify reaches the app.
TEST_F(DBusNotifierTest, AClickOrAClosingThatOvertakesTheAnswerStillCounts) {
    service->beforeNextAnswer([this](uint id) { service->click(id); });
    ASSERT_NE(show("Join request"), 0u);
    EXPECT_EQ(events, (std::vector<std::string>{"bring up", "open Join request"}));
    EXPECT_EQ(notifier->openCount(), 0u);

    events.clear();
    service->beforeNextAnswer([this](uint id) { service->expire(id); });
    const uint expired = show("Ann arrived at waypoint 2");
    ASSERT_NE(expired, 0u);
    EXPECT_EQ(notifier->openCount(), 0u);
    // Clicked without closing, as a service that keeps notices may: it stays clickable.
    service->beforeNextAnswer([this](uint id) { service->invoke(id); });
    const uint kept = show("Bob");
    ASSERT_NE(kept, 0u);
    EXPECT_EQ(notifier->openCount(), 1u);
    service->click(kept);
    ASSERT_TRUE(waitFor([&] { return notifier->openCount() == 0; }));
    EXPECT_EQ(events, (std::vector<std::string>{"bring up", "open Bob", "bring up", "open Bob"}));
    service->click(expired);
    ASSERT_NE(show("Marker"), 0u);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(DBusNotifierTest, WithoutAServiceOrABusNoticesAreDroppedWithOneLogLine) {
    service.reset();
    struct Case {
        const char* name;
        QDBusConnection connection;
        std::string logged;
    };
    const std::vector<Case> cases{
        {"no notification service", appConnection(),
         "desktop notifications are off: org.freedesktop.DBus.Error.ServiceUnknown: "},
        {"no session bus", QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")),
         "desktop notifications are off: no session bus"}};
    for (const auto& c : cases) {
        const auto before = t.logLines().size();
        DBusNotifier quiet(c.connection, [this] { events.push_back("bring up"); });
        for (const char* summary : {"Bob", "Join request", "Ann arrived at waypoint 1"})
            quiet.show(SystemNotification{summary, "", [this] { events.push_back("open"); }});
        ASSERT_TRUE(waitFor([&] { return quiet.awaitingAnswers() == 0; })) << c.name;
        const auto lines = t.logLines();
        ASSERT_EQ(lines.size(), before + 1) << c.name;
        EXPECT_EQ(lines.back().rfind(c.logged, 0), 0u) << c.name << ": " << lines.back();
        EXPECT_EQ(quiet.openCount(), 0u);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace kelpa::testing
