/*
 * Ties the app's window to the desktop: the application's active state follows the window's focus,
 * and when built with the desktop backends the environment gets a D-Bus notifier whose activation
 * brings the window forward.
 */
#include "gui/DesktopIntegration.h"

#include "platform/Environment.h"
#include "platform/ui/Application.h"

#ifdef KELPA_HAVE_GUI_BACKENDS
#include "gui/backends/DBusNotifier.h"

#include <QDBusConnection>
#endif

#include <QPointer>
#include <QQuickWindow>

namespace kelpa::gui {

void DesktopIntegration::attach(QQuickWindow* window, const std::shared_ptr<platform::ui::Application>& application,
                                platform::Environment& env) {
    // The window is the connection's context, so the connection ends with the window; the weak
    // pointer keeps the connection from holding the application alive.
    QObject::connect(window, &QWindow::activeChanged, window,
                     [window, weak = std::weak_ptr<platform::ui::Application>(application)] {
                         if (auto app = weak.lock()) app->setActive(window->isActive());
                     });
#ifdef KELPA_HAVE_GUI_BACKENDS
    env.systemNotifier = std::make_shared<platform::ui::DBusNotifier>(
        QDBusConnection::sessionBus(), [window = QPointer<QQuickWindow>(window)] {
            // The guarded pointer is null once the window is destroyed, so a later notification
            // click does nothing.
            if (!window) return;
            window->show();
            window->raise();
            window->requestActivate();
        });
#else
    (void)env;
#endif
}

}  // namespace kelpa::gui
