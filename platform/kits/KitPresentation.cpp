/*
 * Shows kit screens and alerts from the root view controller of the application delegate's window,
 * and takes screens away again. present checks the application, delegate, window and root in turn
 * and answers false when any is missing.
 */
#include "platform/kits/KitPresentation.h"

#include "platform/Log.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace kelpa::platform {

bool KitPresentation::present(std::shared_ptr<ui::ViewController> screen) {
    auto application = ui::Application::sharedApplication();
    auto window = application && application->delegate() ? application->delegate()->window() : nullptr;
    if (!window || !window->rootViewController()) return false;
    // Presenting from the root lands on top of whatever is presented already.
    window->rootViewController()->presentViewController(std::move(screen), true);
    return true;
}

bool KitPresentation::alert(const std::string& title, const std::string& message, std::function<void()> onOK) {
    // The message is logged first, so it is recorded even when no alert can be shown.
    log(message.empty() ? title : title + ": " + message);
    auto alert = ui::AlertController::alertControllerWithTitle(title, message, ui::AlertController::Style::alert);
    alert->addAction(ui::AlertAction::actionWithTitle("OK", ui::AlertAction::Style::defaultStyle,
                                                      [onOK = std::move(onOK)](ui::AlertAction&) {
                                                          if (onOK) onOK();
                                                      }));
    return present(alert);
}

void KitPresentation::dismiss(const std::shared_ptr<ui::ViewController>& screen) {
    // A screen that was never presented, or is already dismissed, has no presenting controller and
    // is left alone; a null screen is ignored too.
    if (screen && screen->presentingViewController()) screen->dismissViewControllerAnimated(true);
}

}  // namespace kelpa::platform
