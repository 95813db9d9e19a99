import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../components"

// The Facebook kit's device login: the code stands out, so it can be read from across a desk
// and typed on another device.
Item {
    id: page
    property QtObject screen

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: content
            x: 24
            y: 24
            width: Math.min(parent.width - 48, 440)
            spacing: 16

            KLabel {
                adapter: page.screen.widget("instructions")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            KLabel {
                adapter: page.screen.widget("verificationURI")
                font.pixelSize: 18
                color: "#1877f2"
                wrapMode: Text.WrapAnywhere
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            KLabel {
                adapter: page.screen.widget("userCode")
                font.pixelSize: 40
                font.weight: Font.Bold
                font.letterSpacing: 4
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            KButton {
                adapter: page.screen.widget("openBrowser")
                tint: "#1877f2"
                Material.foreground: "white"
                Layout.fillWidth: true
            }
            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                KBusy {
                    adapter: page.screen.widget("waiting")
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                }
                KLabel {
                    adapter: page.screen.widget("status")
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            KButton {
                adapter: page.screen.widget("cancel")
                flat: true
                Layout.fillWidth: true
            }
        }
    }
}
