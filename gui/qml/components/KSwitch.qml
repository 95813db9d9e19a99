import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// An on/off switch with its title; a flick is a toggle the screen hears of.
Switch {
    property QtObject adapter
    objectName: adapter.name
    text: adapter.title
    checked: adapter.on
    visible: adapter.visible
    enabled: adapter.enabled
    opacity: adapter.opacity
    Layout.fillWidth: true
    Accessible.name: adapter.accessibleName !== "" ? adapter.accessibleName : adapter.title
    // The model decides: the switch shows what it holds, not what the click made of it.
    onToggled: { adapter.toggle(); checked = Qt.binding(function() { return adapter.on }) }
}
