/*
 * `setOn` changes the state and calls `changed` only on a real change. `toggle`, a person's flick,
 * also sends value-changed, but ignores disabled or hidden switches.
 */
#include "platform/ui/Switch.h"

namespace kelpa::platform::ui {

Switch::Switch(std::string name, std::string title) : Control(std::move(name)), title_(std::move(title)) {}

void Switch::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    changed();
}

void Switch::toggle() {
    if (!isEnabled() || isHidden()) return;
    setOn(!on_);
    sendActionsForControlEvents(Event::valueChanged);
}

}  // namespace kelpa::platform::ui
