#pragma once

#include "platform/ui/SystemNotifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <map>

namespace kelpa::platform::ui {

// Notices through the desktop's notification service (org.freedesktop.Notifications) on the
// session bus. Each notice offers the "default" action, so a click on it comes back as
// ActionInvoked: the window is brought up, then the notice opens its screen. A notice is
// forgotten once the service says it closed. A click or a closing can reach us before the
// service's answer to Notify does (Qt hands replies and signals over separately), so what
// happens to an unknown notice while answers are outstanding is kept until they arrive.
// Calls never block: without a bus or a service the notices are dropped, with one log line
// the first time.
//
// Create, use and destroy it on the Qt thread that drives the main queue; the clicks run there.
class DBusNotifier : public QObject, public SystemNotifier {
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";
    static constexpr const char* applicationName = "Kelpa";
    // The icon and the desktop entry the installation provides, both named "kelpa".
    static constexpr const char* iconName = "kelpa";
    static constexpr const char* desktopEntry = "kelpa";
    static constexpr const char* openAction = "default";

    // `bringUp` shows, raises and activates the app's window.
    DBusNotifier(QDBusConnection connection, std::function<void()> bringUp, QObject* parent = nullptr);
    ~DBusNotifier() override;
    DBusNotifier(const DBusNotifier&) = delete;
    DBusNotifier& operator=(const DBusNotifier&) = delete;

    void show(SystemNotification notification) override;

    // The notices the service showed that have not closed yet.
    std::size_t openCount() const { return open_.size(); }
    // The Notify calls the service has not answered yet.
    std::size_t awaitingAnswers() const { return awaiting_; }

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    void unavailable(const QString& why);
    void answered(uint id, const std::function<void()>& onOpen);
    void open(const std::function<void()>& onOpen);

    // A notice the service spoke of before its Notify answer arrived here.
    struct Overtaken {
        bool clicked = false;
        bool closed = false;
    };

    QDBusConnection connection_;
    std::function<void()> bringUp_;
    // What a click opens, by the service's notification identifier.
    std::map<uint, std::function<void()>> open_;
    // Signals for identifiers we do not know yet, while answers are outstanding; they may be
    // another app's notices, so the map is cleared once every answer is in.
    std::map<uint, Overtaken> overtaken_;
    std::size_t awaiting_ = 0;
    bool toldUnavailable_ = false;
};

}  // namespace kelpa::platform::ui
