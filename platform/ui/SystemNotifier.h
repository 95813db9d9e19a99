#pragma once

#include <functional>
#include <string>

namespace kelpa::platform::ui {

// One notice for the desktop's notification area: what it says, and what a click on it opens.
struct SystemNotification {
    std::string summary;
    std::string body;
    // Runs on the main queue when the person clicks the notice, after the window came up.
    std::function<void()> onOpen;
};

// The operating system's notifications, shown outside the app's window. Whether one is wanted
// at all (the window not being looked at) is the caller's decision; a notifier only shows.
// Without a notification service a notifier shows nothing and the app goes on as before.
class SystemNotifier {
public:
    virtual ~SystemNotifier() = default;
    virtual void show(SystemNotification notification) = 0;
};

}  // namespace kelpa::platform::ui
