#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kelpa::platform {

namespace ui {
class ViewController;
}

// How a kit shows its own screens, as the networks' SDKs do: over whatever the application's
// window shows at the moment. Without a running application (kelpactl, kit tests) nothing is
// shown and the calls answer false.
class KitPresentation {
public:
    static bool present(std::shared_ptr<ui::ViewController> screen);
    // An alert with one "OK" button; `onOK` runs when it is pressed.
    static bool alert(const std::string& title, const std::string& message, std::function<void()> onOK = nullptr);
    // Takes the screen away if it is still presented.
    static void dismiss(const std::shared_ptr<ui::ViewController>& screen);
};

}  // namespace kelpa::platform
