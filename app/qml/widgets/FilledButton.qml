import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Filled button: corners of 24, padding 24 x 12.
Button {
    id: button
    leftPadding: Theme.data.buttonPaddingHorizontal
    rightPadding: Theme.data.buttonPaddingHorizontal
    topPadding: Theme.data.buttonPaddingVertical
    bottomPadding: Theme.data.buttonPaddingVertical
    font.family: Theme.data.fontFamily
    font.pixelSize: 14

    contentItem: Text {
        text: button.text
        font: button.font
        color: button.enabled ? Theme.colors.onPrimary : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 40
        radius: Theme.data.buttonRadius
        color: button.enabled ? Theme.colors.primary : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.12)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.colors.onPrimary
            opacity: button.down ? 0.12 : button.hovered ? 0.08 : button.visualFocus ? 0.12 : 0
        }
    }
}
