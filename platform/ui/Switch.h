#pragma once

#include "platform/ui/Control.h"

#include <string>

namespace kelpa::platform::ui {

// An on/off switch with its title beside it.
class Switch : public Control {
public:
    explicit Switch(std::string name = {}, std::string title = {});
    const char* kind() const override { return "Switch"; }

    const std::string& title() const { return title_; }
    bool isOn() const { return on_; }
    // Set by code: no value-changed actions, as on the phone.
    void setOn(bool on);
    // A person's flick: turns it over and sends value-changed.
    void toggle();

private:
    std::string title_;
    bool on_ = false;
};

}  // namespace kelpa::platform::ui
