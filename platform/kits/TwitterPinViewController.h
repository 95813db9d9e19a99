#pragma once

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace kelpa::platform {

// The Twitter kit's own screen while a PIN login waits: Twitter's page is open in the browser,
// and the person types the PIN it shows. The kit drives it; the screen only reports the
// person's choices.
class TwitterPinViewController : public ui::ViewController {
public:
    TwitterPinViewController();

    const char* className() const override { return "TwitterPinViewController"; }
    void loadView() override;
    void touchesBegan() override;

    // The PIN as typed, without surrounding spaces; never empty.
    std::function<void(const std::string& pin)> onSubmit;
    std::function<void()> onOpenBrowser;
    std::function<void()> onCancel;

    // While the PIN is checked: no second submission.
    void setChecking(bool checking);

    std::shared_ptr<ui::Label> instructions;
    std::shared_ptr<ui::Button> openBrowser;
    std::shared_ptr<ui::TextField> pin;
    std::shared_ptr<ui::Button> signIn;
    std::shared_ptr<ui::ActivityIndicatorView> waiting;
    std::shared_ptr<ui::Button> cancel;

private:
    void submit();
};

}  // namespace kelpa::platform
