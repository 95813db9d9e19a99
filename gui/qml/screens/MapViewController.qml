import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../components"

// The live map of the joined group: the map fills the page, the group being shared sits in
// a card on top with the button that leaves it.
Item {
    id: page
    property QtObject screen

    TileMap {
        adapter: page.screen.widget("map")
        anchors.fill: parent
    }

    // Brings the whole group into view: members, this device and the waypoints.
    KButton {
        adapter: page.screen.widget("showEveryone")
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 12
        anchors.bottomMargin: 24
        width: implicitWidth
        tint: "white"
        leftPadding: 16
        rightPadding: 16
    }

    // Who just arrived at (or left, or passed) a waypoint, for a few seconds under the card.
    Pane {
        id: tripBanner
        property QtObject label: page.screen.widget("tripBanner")
        visible: label.visible
        anchors.top: status.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 8
        width: Math.min(implicitWidth, parent.width - 24)
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 8
        Material.elevation: 4
        background: Rectangle { radius: height / 2; color: "#1e6fd9" }
        contentItem: KLabel {
            adapter: tripBanner.label
            color: "white"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            maximumLineCount: 1
        }
    }

    Pane {
        id: status
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        padding: 12
        Material.elevation: 4
        background: Rectangle { radius: 12; color: "#f2ffffff"; border.color: "#d8d8d8" }

        contentItem: RowLayout {
            spacing: 12
            Rectangle {
                // Green while this device's position is shared, amber when it cannot be,
                // grey without a group.
                width: 12
                height: 12
                radius: 6
                color: !unjoin.visible ? "#9e9e9e" : caption.text === "Sharing with" ? "#2e9d4f" : "#e0a100"
                Layout.alignment: Qt.AlignVCenter
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                KLabel {
                    id: caption
                    adapter: page.screen.widget("sharingCaption")
                    font.pixelSize: 12
                    opacity: 0.65
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
                KLabel {
                    adapter: page.screen.widget("groupStatus")
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                }
                KLabel {
                    adapter: page.screen.widget("offlineNotice")
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: "#b3261e"
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
                KLabel {
                    adapter: page.screen.widget("waitingMembers")
                    font.pixelSize: 13
                    opacity: 0.75
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                KLabel {
                    adapter: page.screen.widget("startHint")
                    font.pixelSize: 13
                    opacity: 0.75
                    wrapMode: Text.WordWrap
                    Layout.fillWidth: true
                }
            }
            ColumnLayout {
                spacing: 4
                Layout.fillWidth: false
                KButton {
                    id: unjoin
                    adapter: page.screen.widget("unjoin")
                    Layout.fillWidth: true
                }
                KButton {
                    adapter: page.screen.widget("tripBoard")
                    Layout.fillWidth: true
                }
            }
        }
    }
}
