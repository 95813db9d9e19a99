import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../components"

// A view-only link to the group's live map: how long it lasts and the button that makes it;
// the new link as text with its copy button and as a QR code to scan from this screen; then
// the group's live links with their ends, each revoked by a swipe or its "Delete" action.
FormPage {
    id: page
    spacing: 10
    readonly property QtObject link: page.screen.widget("linkText")

    component Caption: Label {
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Material.primary
        Layout.topMargin: 4
    }

    Label {
        text: qsTr("A view-only web page of the group's live map.")
        opacity: 0.65
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    Caption { text: qsTr("The link lasts") }
    KSegmented {
        adapter: page.screen.widget("lifetimeSegment")
        perRow: 2
        columnSpacing: 8
        rowSpacing: 8
    }
    KButton {
        adapter: page.screen.widget("createLink")
        highlighted: true
    }

    ColumnLayout {
        visible: page.link.visible
        spacing: 10
        Layout.fillWidth: true
        Caption { text: qsTr("Your link") }
        KLabel {
            adapter: page.link
            font.pixelSize: 15
            wrapMode: Text.WrapAnywhere
            horizontalAlignment: Text.AlignHCenter
        }
        KButton { adapter: page.screen.widget("copyLink") }
        KImage {
            adapter: page.screen.widget("qrCode")
            // Drawn pixel for pixel, so every module keeps its hard edges.
            smooth: false
            crop: false
            Layout.preferredWidth: 192
            Layout.preferredHeight: 192
            Layout.alignment: Qt.AlignHCenter
        }
    }

    Caption { text: qsTr("Live links") }
    KLabel {
        adapter: page.screen.widget("linksStatus")
        opacity: 0.65
    }
    KTable { adapter: page.screen.widget("linksTableView") }
}
