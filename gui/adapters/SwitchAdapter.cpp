/*
 * Exposes a Switch view to QML. title and on fall back to empty and false when the view is not a
 * Switch; toggle reports whether it flipped the control.
 */
#include "gui/adapters/SwitchAdapter.h"

#include "platform/ui/Switch.h"

namespace kelpa::gui {

using platform::ui::Switch;

QString SwitchAdapter::title() const {
    auto control = as<Switch>();
    return control ? QString::fromStdString(control->title()) : QString();
}

bool SwitchAdapter::on() const {
    auto control = as<Switch>();
    return control && control->isOn();
}

bool SwitchAdapter::toggle() {
    auto control = as<Switch>();
    if (!control || !usable()) return false;
    control->toggle();
    return true;
}

}  // namespace kelpa::gui
