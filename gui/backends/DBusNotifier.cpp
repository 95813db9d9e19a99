/*
 * Shows desktop notifications over D-Bus and runs a notice's onOpen when its open action is
 * clicked. show sends Notify asynchronously. The id in the reply maps to onOpen in open_ until the
 * service reports that notice closed. ActionInvoked or NotificationClosed can arrive before the
 * Notify reply. While replies are pending, events for unknown ids are parked in overtaken_ and
 * applied by answered. The first failure is logged once through unavailable.
 */
#include "gui/backends/DBusNotifier.h"

#include "platform/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace kelpa::platform::ui {

namespace {
// The service picks how long a notice stays.
constexpr int kServiceDefaultTimeout = -1;
}  // namespace

DBusNotifier::DBusNotifier(QDBusConnection connection, std::function<void()> bringUp, QObject* parent)
    : QObject(parent), connection_(std::move(connection)), bringUp_(std::move(bringUp)) {
    // Without a bus nothing is subscribed, and show logs once and drops every notice.
    if (!connection_.isConnected()) return;
    // Any sender: the signals come from the service's unique name, and the identifiers say
    // which notices are ours.
    const QString anySender;
    connection_.connect(anySender, QString::fromLatin1(path), QString::fromLatin1(interface),
                        QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    connection_.connect(anySender, QString::fromLatin1(path), QString::fromLatin1(interface),
                        QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
}

// Undoes the constructor's two subscriptions with the same arguments, and likewise does nothing
// without a bus.
DBusNotifier::~DBusNotifier() {
    if (!connection_.isConnected()) return;
    const QString anySender;
    connection_.disconnect(anySender, QString::fromLatin1(path), QString::fromLatin1(interface),
                           QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    connection_.disconnect(anySender, QString::fromLatin1(path), QString::fromLatin1(interface),
                           QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
}

void DBusNotifier::show(SystemNotification notification) {
    if (!connection_.isConnected()) {
        unavailable(QStringLiteral("no session bus"));
        return;
    }
    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                               QString::fromLatin1(interface), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(desktopEntry)}};
    // Notify's arguments in order: app name, replaces-id 0 for a new notice, icon, summary, body,
    // actions as key and label pairs, hints and timeout.
    call << QString::fromLatin1(applicationName) << 0u << QString::fromLatin1(iconName)
         << QString::fromStdString(notification.summary) << QString::fromStdString(notification.body)
         << QStringList{QString::fromLatin1(openAction), QStringLiteral("Open")} << hints << kServiceDefaultTimeout;
    // asyncCall returns at once. The watcher is parented to this notifier and deleted after it
    // reports.
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    // Counts unanswered Notify calls. The signal handlers park early events only while it is above
    // zero.
    ++awaiting_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onOpen = std::move(notification.onOpen)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                --awaiting_;
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError())
                    unavailable(reply.error().name() + QStringLiteral(": ") + reply.error().message());
                else
                    answered(reply.value(), onOpen);
                // Cleared only when no reply is pending, since a parked event may belong to a call
                // still in flight. Parked events no reply claimed are dropped then.
                if (awaiting_ == 0) overtaken_.clear();
            });
}

// Applies events that beat the reply. For example, if id 7 was closed before its reply, no open_
// entry is kept. If its open action was clicked first, onOpen runs now.
void DBusNotifier::answered(uint id, const std::function<void()>& onOpen) {
    const auto early = overtaken_.find(id);
    const Overtaken what = early == overtaken_.end() ? Overtaken{} : early->second;
    if (early != overtaken_.end()) overtaken_.erase(early);
    if (!what.closed) open_[id] = onOpen;
    if (what.clicked) open(onOpen);
}

void DBusNotifier::open(const std::function<void()>& onOpen) {
    if (bringUp_) bringUp_();
    if (onOpen) onOpen();
}

void DBusNotifier::actionInvoked(uint id, const QString& action) {
    // Any action other than the open action is ignored.
    if (action != QLatin1String(openAction)) return;
    auto found = open_.find(id);
    if (found != open_.end()) {
        // A copy: opening may show another notice, or close this one.
        auto onOpen = found->second;
        open(onOpen);
    } else if (awaiting_ > 0) {
        overtaken_[id].clicked = true;
    }
}

void DBusNotifier::notificationClosed(uint id, uint) {
    // Parks the close only for an id not in open_ while replies are pending. The service's close
    // reason is ignored.
    if (open_.erase(id) == 0 && awaiting_ > 0) overtaken_[id].closed = true;
}

void DBusNotifier::unavailable(const QString& why) {
    // Only the first failure is logged; later ones are silent.
    if (toldUnavailable_) return;
    toldUnavailable_ = true;
    log("desktop notifications are off: " + why.toStdString());
}

}  // namespace kelpa::platform::ui
