import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The floating action button: 56 px, corners of 16, the primary container colour with one
// Material icon. With `label` it is the extended form: the icon, then the label, as wide as
// they need. `toolTip` (else the label) is its accessible name. Message bars keep clear of it.
AbstractButton {
    id: fab
    property string iconName
    property string toolTip
    property string label

    implicitWidth: label.length > 0 ? contentItem.implicitWidth + 16 + 20 : 56
    implicitHeight: 56
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: toolTip.length > 0 ? toolTip : label
    ToolTip.visible: toolTip.length > 0 && hovered
    ToolTip.delay: 600
    ToolTip.text: toolTip
    MessageBarPlacement.keepClear: true
    leftPadding: label.length > 0 ? 16 : 0
    rightPadding: label.length > 0 ? 20 : 0

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        Row {
            anchors.centerIn: parent
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: fab.iconName
                font.family: "Material Icons Outlined"
                font.pixelSize: 24
                color: Theme.colors.onPrimaryContainer
            }
            Text {
                objectName: "fabLabel"
                anchors.verticalCenter: parent.verticalCenter
                visible: fab.label.length > 0
                text: fab.label
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.colors.onPrimaryContainer
            }
        }
    }

    background: Rectangle {
        radius: 16
        color: Theme.colors.primaryContainer
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.colors.onPrimaryContainer
            opacity: fab.down ? 0.12 : fab.hovered ? 0.08 : 0
        }
        FocusRing {
            shown: fab.visualFocus
            shapeRadius: parent.radius
        }
    }
    ActivateOnEnter { target: fab }
}
