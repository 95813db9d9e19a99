#pragma once

#include <memory>

class QQuickWindow;

namespace kelpa::platform {
class Environment;
namespace ui {
class Application;
}
}  // namespace kelpa::platform

namespace kelpa::gui {

// What ties the running app to the desktop: the application is active while its window has
// the focus, and notices go to the desktop's notification service, a click on one bringing
// the window up.
class DesktopIntegration {
public:
    // The desktop entry's name (kelpa.desktop), which docks and notifications group the
    // window by, and the icon it installs.
    static constexpr const char* desktopFileName = "kelpa";
    static constexpr const char* windowIcon = ":/icons/kelpa.png";

    // Call on the Qt main thread once the window exists, before the application launches.
    static void attach(QQuickWindow* window, const std::shared_ptr<platform::ui::Application>& application,
                       platform::Environment& env);
};

}  // namespace kelpa::gui
