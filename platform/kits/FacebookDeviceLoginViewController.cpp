/*
 * Builds the code screen when its view loads. The root view gets an instruction label, the
 * verification address, the code, an "Open in browser" button, an activity indicator, a status
 * line and Cancel, added in that order. The two buttons only forward to onOpenBrowser and
 * onCancel, which the kit sets.
 */
#include "platform/kits/FacebookDeviceLoginViewController.h"

#include "platform/ui/View.h"

namespace kelpa::platform {

// The code and address are kept until loadView puts them into labels; the title is set at
// construction.
FacebookDeviceLoginViewController::FacebookDeviceLoginViewController(std::string userCode, std::string verificationURI)
    : code_(std::move(userCode)), address_(std::move(verificationURI)) {
    setTitle("Sign in with Facebook");
}

void FacebookDeviceLoginViewController::loadView() {
    ViewController::loadView();
    auto& root = *view();
    instructions = std::make_shared<ui::Label>("instructions");
    instructions->setText("To sign in, open this address in a browser on any device and enter the code:");
    root.addSubview(instructions);
    verificationURI = std::make_shared<ui::Label>("verificationURI");
    verificationURI->setText(address_);
    root.addSubview(verificationURI);
    userCode = std::make_shared<ui::Label>("userCode");
    userCode->setText(code_);
    root.addSubview(userCode);
    openBrowser = std::make_shared<ui::Button>("openBrowser");
    openBrowser->setTitle("Open in browser");
    // The callback is looked up at press time, so a handler set after loadView is honoured; with
    // none set, the press does nothing.
    openBrowser->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) {
        if (onOpenBrowser) onOpenBrowser();
    });
    root.addSubview(openBrowser);
    waiting = std::make_shared<ui::ActivityIndicatorView>("waiting");
    root.addSubview(waiting);
    status = std::make_shared<ui::Label>("status");
    status->setText("Waiting for you to confirm on Facebook…");
    root.addSubview(status);
    cancel = std::make_shared<ui::Button>("cancel");
    cancel->setTitle("Cancel");
    cancel->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) {
        if (onCancel) onCancel();
    });
    root.addSubview(cancel);
}

}  // namespace kelpa::platform
