#pragma once

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace kelpa {

// Proves the user holds a phone number: the service texts a four-digit code of its own making
// to the number, and saves the number once that code is typed back.
class PhoneVerificationViewController : public platform::ui::ViewController {
public:
    const char* className() const override { return "PhoneVerificationViewController"; }

    void loadView() override;
    void touchesBegan() override;
    void sendVerificationCode();
    void verify();

    std::shared_ptr<platform::ui::TextField> phoneNumber;
    std::shared_ptr<platform::ui::ActivityIndicatorView> sentCodeLoader;
    std::shared_ptr<platform::ui::Button> sendButton;
    std::shared_ptr<platform::ui::TextField> verificationCode;
    std::shared_ptr<platform::ui::Button> verifyButton;
    std::shared_ptr<platform::ui::ActivityIndicatorView> verifyLoader;

private:
    // The field's number in international form; says so when it is not a number, and gives none.
    std::optional<std::string> typedNumber();
};

}  // namespace kelpa
