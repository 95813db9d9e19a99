#pragma once

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace kelpa::platform {

// The Facebook kit's own screen while a device login waits: the code to enter and the address
// to enter it at, in any browser on any device, a button that opens the address here, and
// Cancel. The kit drives it; the screen only reports the person's choices.
class FacebookDeviceLoginViewController : public ui::ViewController {
public:
    FacebookDeviceLoginViewController(std::string userCode, std::string verificationURI);

    const char* className() const override { return "FacebookDeviceLoginViewController"; }
    void loadView() override;

    std::function<void()> onOpenBrowser;
    std::function<void()> onCancel;

    std::shared_ptr<ui::Label> instructions;
    std::shared_ptr<ui::Label> verificationURI;
    std::shared_ptr<ui::Label> userCode;
    std::shared_ptr<ui::Label> status;
    std::shared_ptr<ui::ActivityIndicatorView> waiting;
    std::shared_ptr<ui::Button> openBrowser;
    std::shared_ptr<ui::Button> cancel;

private:
    std::string code_;
    std::string address_;
};

}  // namespace kelpa::platform
