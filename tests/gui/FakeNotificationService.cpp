#include "FakeNotificationService.h"

#include <QDBusMessage>

#include <utility>

namespace kelpa::testing {

namespace {
const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
// NotificationClosed reasons.
constexpr uint kExpired = 1;
constexpr uint kDismissed = 2;
constexpr uint kClosedByCall = 3;

// Gives each instance its own connection name. Qt hands back an existing connection when a name is
// reused, so a second service would otherwise share the first one's connection.
QString uniqueConnectionName() {
    static int count = 0;
    return QStringLiteral("fake-notifications-%1").arg(++count);
}
}  // namespace

FakeNotificationService::FakeNotificationService(const QString& address)
    : connectionName_(uniqueConnectionName()),
      connection_(QDBusConnection::connectToBus(address, connectionName_)) {
    // The `&&` chain stops at the first failure, so no object is exported without a connection and
    // no name is taken without the object.
    registered_ = connection_.isConnected() &&
                  connection_.registerObject(kNotificationsPath, this, QDBusConnection::ExportAllSlots) &&
                  connection_.registerService(kNotificationsService);
}

FakeNotificationService::~FakeNotificationService() {
    if (connection_.isConnected()) {
        connection_.unregisterService(kNotificationsService);
        connection_.unregisterObject(kNotificationsPath);
    }
    // Runs even when the connection failed, so the named connection is always released.
    QDBusConnection::disconnectFromBus(connectionName_);
}

std::optional<FakeNotificationService::Notice> FakeNotificationService::notice(const QString& summary) const {
    // Walks from the newest notice, so of two notices summed up "Ann" the later one is returned.
    for (auto it = notices_.rbegin(); it != notices_.rend(); ++it)
        if (it->summary == summary) return *it;
    return std::nullopt;
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int timeout) {
    // A nonzero `replacesId` is answered with that same id and leaves `nextId_` alone. Otherwise
    // ids count up 1, 2, 3. The earlier entry with that id stays in `notices_`.
    const uint id = replacesId != 0 ? replacesId : nextId_++;
    notices_.push_back({id, appName, replacesId, appIcon, summary, body, actions, hints, timeout});
    // `std::exchange` clears the callback before it runs, so it fires for one Notify only. Its
    // signals leave before the reply.
    if (auto act = std::exchange(beforeAnswer_, nullptr)) act(id);
    return id;
}

QStringList FakeNotificationService::GetCapabilities() {
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

void FakeNotificationService::CloseNotification(uint id) { closed(id, kClosedByCall); }

QString FakeNotificationService::GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("Kelpa tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

void FakeNotificationService::click(uint id, const QString& action) {
    // ActionInvoked goes out before NotificationClosed (reason 2), so the app hears of the click
    // first.
    invoke(id, action);
    closed(id, kDismissed);
}

void FakeNotificationService::invoke(uint id, const QString& action) {
    emitSignal(QStringLiteral("ActionInvoked"), {id, action});
}

void FakeNotificationService::expire(uint id) { closed(id, kExpired); }

void FakeNotificationService::closed(uint id, uint reason) {
    emitSignal(QStringLiteral("NotificationClosed"), {id, reason});
}

void FakeNotificationService::emitSignal(const QString& name, const QVariantList& arguments) {
    auto signal = QDBusMessage::createSignal(kNotificationsPath, kNotificationsService, name);
    signal.setArguments(arguments);
    connection_.send(signal);
}

}  // namespace kelpa::testing
