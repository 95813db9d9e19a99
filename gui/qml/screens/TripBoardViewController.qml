import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../components"

// The trip board: each joined member with picture and name, where they head, how far, when
// they arrive and when they were seen; at the right a mark per waypoint (✓ reached, ● there
// now, ○ ahead). Soonest arrival first; the refresh fetches the members anew.
ColumnLayout {
    id: page
    property QtObject screen
    spacing: 0

    KLabel {
        adapter: page.screen.widget("tripCaption")
        font.pixelSize: 15
        opacity: 0.75
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 12
        Layout.bottomMargin: 4
    }

    KTable {
        adapter: page.screen.widget("tripTable")
    }
}
