/*
 * Builds a screen of two steps, each made of a field, a button and a spinner. sendVerificationCode
 * reads the phone field and asks API::sendSMS to text a code; only result 0 enables the verify
 * button. verify checks that four digits were typed, then asks the current user to save the number
 * with that code. On result 0 it presents the main storyboard's ProfileSetupViewController screen.
 * Both callbacks hold a shared pointer to the screen, so it stays alive until the service answers.
 */
#include "client/app/PhoneVerificationViewController.h"

#include "client/app/ScreenSupport.h"
#include "client/model/Functions.h"
#include "client/model/User.h"
#include "client/service/API.h"
#include "platform/Log.h"

#include <algorithm>

namespace kelpa {

using platform::log;
namespace ui = platform::ui;

void PhoneVerificationViewController::loadView() {
    ViewController::loadView();
    setTitle("Verify your phone");
    auto& root = *view();
    auto hint = std::make_shared<ui::Label>("hint");
    hint->setText("We send a four-digit code to your phone by text message.");
    root.addSubview(hint);
    phoneNumber = ScreenSupport::addField(root, "phoneNumber", "Phone number");
    sendButton = std::make_shared<ui::Button>("sendVerificationCode");
    sendButton->setTitle("Send code");
    sendButton->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) { sendVerificationCode(); });
    root.addSubview(sendButton);
    sentCodeLoader = std::make_shared<ui::ActivityIndicatorView>("sentCodeLoader");
    sentCodeLoader->setHidden(true);
    root.addSubview(sentCodeLoader);
    verificationCode = ScreenSupport::addField(root, "verificationCode", "Code from the text message");
    verifyButton = std::make_shared<ui::Button>("verifyButton");
    verifyButton->setTitle("Verify");
    // Nothing to compare with until a code went out.
    verifyButton->setEnabled(false);
    verifyButton->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) { verify(); });
    root.addSubview(verifyButton);
    verifyLoader = std::make_shared<ui::ActivityIndicatorView>("verifyLoader");
    verifyLoader->setHidden(true);
    root.addSubview(verifyLoader);
}

void PhoneVerificationViewController::touchesBegan() { view()->endEditing(true); }

// Reads the field again on each call, so verify saves whatever number is in the field at that
// moment, even if it changed after the code was sent.
std::optional<std::string> PhoneVerificationViewController::typedNumber() {
    auto number = Functions::getFormattedPhoneNumberFromPhoneNumber(phoneNumber->text());
    if (!number) {
        ScreenSupport::presentOK(*this, "Phone number",
                                 "\"" + phoneNumber->text() +
                                     "\" is not a phone number. Type it as you dial it, or with its country code "
                                     "(+44 20 7946 0018).");
    }
    return number;
}

void PhoneVerificationViewController::sendVerificationCode() {
    view()->endEditing(true);
    // An empty field returns with no message; only text that does not parse as a number gets the
    // alert.
    if (phoneNumber->text().empty()) return;
    const auto target = typedNumber();
    if (!target) return;
    sentCodeLoader->setHidden(false);
    auto self = std::static_pointer_cast<PhoneVerificationViewController>(shared_from_this());
    // The service makes the code and texts it; the body the request carries is not read.
    API::sendSMS("", *target, [self](std::int32_t result) {
        self->sentCodeLoader->setHidden(true);
        // Results other than 0 and 1 only hide the spinner and leave the verify button as it was.
        if (result == 0) {
            self->verifyButton->setEnabled(true);
        } else if (result == 1) {
            self->verifyButton->setEnabled(false);
            ScreenSupport::presentOK(*self, "SMS", "failed");
        }
    });
}

void PhoneVerificationViewController::verify() {
    // The spinner shows before the checks, so each early return below hides it again.
    verifyLoader->setHidden(false);
    view()->endEditing(true);
    const auto& typed = verificationCode->text();
    // Four digits or it cannot be the code; the service is asked only about a code that could be.
    const bool fourDigits =
        typed.size() == 4 && std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
    // For example, "12a4" has four characters but fails the digit test, and "12345" fails on
    // length; both get the same message as a wrong code from the service.
    if (!fourDigits) {
        verifyLoader->setHidden(true);
        ScreenSupport::presentOK(*this, "Failed", "code is not equal to code");
        return;
    }
    auto me = User::getCurrentUser();
    const auto number = typedNumber();
    // A missing user ends with no message; a bad number was already reported by typedNumber.
    if (!me || !number) {
        verifyLoader->setHidden(true);
        return;
    }
    log(phoneNumber->text());
    auto self = std::static_pointer_cast<PhoneVerificationViewController>(shared_from_this());
    me->updatePhoneNumber(*number, typed, [self](std::int32_t result, Info info) {
        self->verifyLoader->setHidden(true);
        if (result == 0) {
            // When the storyboard gives no such screen, the spinner is hidden and nothing else
            // happens.
            if (auto next = ScreenSupport::mainScreen("ProfileSetupViewController")) {
                self->presentViewController(next, false);
            }
        } else if (result == 1) {
            // The service's wrong-code info is shown with the local wording; any other info is
            // shown as it came, or empty when there is none.
            const bool wrongCode = info == User::kWrongCodeInfo;
            ScreenSupport::presentOK(*self, "Failed", wrongCode ? "code is not equal to code" : info.value_or(""));
        }
    });
}

}  // namespace kelpa
