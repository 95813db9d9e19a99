#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace kelpa::testing {

// The desktop's notification service (org.freedesktop.Notifications) as far as an app uses it,
// on a bus of the test's choosing: it keeps every Notify call and clicks or closes a notice on
// request. It answers while the test runs Qt's events.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    // Connects to the bus at `address` and takes the service's name there.
    explicit FakeNotificationService(const QString& address);
    ~FakeNotificationService() override;

    bool registered() const { return registered_; }
    const std::vector<Notice>& notices() const { return notices_; }
    // The latest notice whose summary is `summary`.
    std::optional<Notice> notice(const QString& summary) const;

    // The person clicks the notice (ActionInvoked with `action`, then NotificationClosed as
    // dismissed by the user), or it closes on its own (NotificationClosed, expired).
    void click(uint id, const QString& action = QStringLiteral("default"));
    // ActionInvoked alone, as from a service that keeps a notice after its click.
    void invoke(uint id, const QString& action = QStringLiteral("default"));
    void expire(uint id);
    // The next notice is clicked or closed (by `act`) before Notify's answer leaves, so the
    // app hears of it first.
    void beforeNextAnswer(std::function<void(uint id)> act) { beforeAnswer_ = std::move(act); }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    void emitSignal(const QString& name, const QVariantList& arguments);
    void closed(uint id, uint reason);

    QString connectionName_;
    QDBusConnection connection_;
    bool registered_ = false;
    std::vector<Notice> notices_;
    uint nextId_ = 1;
    std::function<void(uint)> beforeAnswer_;
};

}  // namespace kelpa::testing
