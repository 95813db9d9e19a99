/*
 * Builds the PIN screen's controls when the view loads and turns their presses into the
 * onOpenBrowser, onSubmit and onCancel callbacks that the kit sets. setChecking switches the
 * screen into its waiting state.
 */
#include "platform/kits/TwitterPinViewController.h"

#include "platform/ui/View.h"

namespace kelpa::platform {

TwitterPinViewController::TwitterPinViewController() { setTitle("Sign in with Twitter"); }

void TwitterPinViewController::loadView() {
    ViewController::loadView();
    auto& root = *view();
    instructions = std::make_shared<ui::Label>("instructions");
    instructions->setText("Allow Kelpa on the Twitter page in your browser, then type the PIN that Twitter shows.");
    root.addSubview(instructions);
    openBrowser = std::make_shared<ui::Button>("openBrowser");
    openBrowser->setTitle("Open the Twitter page again");
    // Each callback is checked before it is called, so a press before the kit wires it does
    // nothing.
    openBrowser->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) {
        if (onOpenBrowser) onOpenBrowser();
    });
    root.addSubview(openBrowser);
    pin = std::make_shared<ui::TextField>("pin");
    pin->setPlaceholder("PIN");
    root.addSubview(pin);
    signIn = std::make_shared<ui::Button>("signIn");
    signIn->setTitle("Sign in");
    signIn->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) { submit(); });
    root.addSubview(signIn);
    waiting = std::make_shared<ui::ActivityIndicatorView>("waiting");
    waiting->setHidden(true);
    root.addSubview(waiting);
    cancel = std::make_shared<ui::Button>("cancel");
    cancel->setTitle("Cancel");
    cancel->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) {
        if (onCancel) onCancel();
    });
    root.addSubview(cancel);
}

void TwitterPinViewController::touchesBegan() { view()->endEditing(true); }

void TwitterPinViewController::setChecking(bool checking) {
    // Loads the view first, so waiting and signIn exist even if the kit calls this before the
    // screen was shown.
    loadViewIfNeeded();
    waiting->setHidden(!checking);
    signIn->setEnabled(!checking);
}

void TwitterPinViewController::submit() {
    std::string typed = pin->text();
    // Trims spaces and tabs at both ends, so "  1234\t" is sent as "1234". An empty field, or one
    // of only blanks, returns without calling onSubmit.
    const auto first = typed.find_first_not_of(" \t");
    if (first == std::string::npos) return;
    typed = typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
    if (onSubmit) onSubmit(typed);
}

}  // namespace kelpa::platform
