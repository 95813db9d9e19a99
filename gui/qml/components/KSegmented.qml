import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Segments side by side, or in rows of `perRow` when their titles need the room; the
// selected one is highlighted.
GridLayout {
    id: row
    property QtObject adapter
    property int perRow: 0
    objectName: adapter.name
    visible: adapter.visible
    enabled: adapter.enabled
    columns: perRow > 0 ? perRow : Math.max(1, adapter.segments.length)
    columnSpacing: 4
    rowSpacing: 4
    Layout.fillWidth: true

    Repeater {
        model: row.adapter.segments.length
        KelpaButton {
            required property int index
            objectName: row.adapter.name + "-" + index
            Layout.fillWidth: true
            // Equal widths, whatever the titles.
            Layout.preferredWidth: 1
            text: row.adapter.segments[index] || ""
            highlighted: index === row.adapter.selectedIndex
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: highlighted
            onClicked: row.adapter.tapSegment(index)
            Keys.onReturnPressed: row.adapter.tapSegment(index)
        }
    }
}
