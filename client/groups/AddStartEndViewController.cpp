/*
 * Builds the start-and-end step: two date-and-time pickers, each with a caption label, and a Next
 * button tied to the waypoints segue. Going on to the waypoints needs an end later than the start.
 * prepareForSegue copies both dates into the group and hands the users and the group to the next
 * step.
 */
#include "client/groups/AddStartEndViewController.h"

#include "client/app/ScreenSupport.h"
#include "client/groups/AddWaypointsFromAdressViewController.h"
#include "client/model/Group.h"
#include "platform/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/StoryboardSegue.h"

#include <chrono>

namespace kelpa {

namespace ui = platform::ui;

namespace {
std::shared_ptr<ui::DatePicker> addPicker(ui::View& parent, const std::string& name, const std::string& caption) {
    auto label = std::make_shared<ui::Label>(name + "Label");
    label->setText(caption);
    parent.addSubview(label);
    auto picker = std::make_shared<ui::DatePicker>(name);
    picker->setAccessibilityLabel(caption);
    picker->setDatePickerMode(ui::DatePicker::Mode::dateAndTime);
    parent.addSubview(picker);
    return picker;
}
}  // namespace

void AddStartEndViewController::loadView() {
    ViewController::loadView();
    setTitle("Start and end");
    auto& root = *view();
    start = addPicker(root, "start", "Start");
    end = addPicker(root, "end", "End");
    // A window of one day from now, to begin with.
    end->setDate(start->date() + std::chrono::hours(24));
    next = std::make_shared<ui::Button>("next");
    next->setTitle("Next");
    connectSegue(next, kWaypointsSegue);
    root.addSubview(next);
}

bool AddStartEndViewController::shouldPerformSegueWithIdentifier(const std::string& identifier, ui::View*) {
    // Any other segue, such as going back, always passes. Equal dates are refused too: a start and
    // an end both at 10:00 stop here.
    if (identifier != kWaypointsSegue || end->date() > start->date()) return true;
    // Caught here, not by the service at the last step, where everything entered would be lost.
    ScreenSupport::presentOK(*this, "End!", "The end must be after the start :(", [] { platform::log("ok"); });
    return false;
}

void AddStartEndViewController::prepareForSegue(ui::StoryboardSegue& segue, ui::View*) {
    // Written before the identifier check, so the dates reach the group on every segue, not only
    // the one to the waypoints.
    if (group) {
        group->startTime = start->date();
        group->endTime = end->date();
    }
    if (segue.identifier() != kWaypointsSegue) return;
    if (auto destination =
            std::dynamic_pointer_cast<AddWaypointsFromAdressViewController>(segue.destinationViewController())) {
        destination->users = users;
        destination->group = group;
    }
}

}  // namespace kelpa
