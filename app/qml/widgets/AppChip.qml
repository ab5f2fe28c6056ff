import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Filter chip: 32 px high, corners of 8; a selected chip is filled with the secondary
// container and shows a check. `trailingIconName` adds a symbol after the label (the remove
// mark of an input chip, which is then not checkable).
AbstractButton {
    id: chip
    property string iconName
    property string trailingIconName
    checkable: true
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 32
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    leftPadding: chip.checked || chip.iconName.length > 0 ? 8 : 16
    rightPadding: chip.trailingIconName.length > 0 ? 8 : 16
    font.family: Theme.data.fontFamily
    font.pixelSize: 14
    font.weight: Font.Medium

    contentItem: Row {
        spacing: 8
        Text {
            visible: chip.checked || chip.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: chip.checked ? "check" : chip.iconName
            font.family: "Material Icons Outlined"
            font.pixelSize: 18
            color: chip.checked ? Theme.colors.onSecondaryContainer : Theme.colors.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            font: chip.font
            color: chip.checked ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
        }
        Text {
            visible: chip.trailingIconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: chip.trailingIconName
            font.family: "Material Icons Outlined"
            font.pixelSize: 18
            color: chip.checked ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
        }
    }
    background: Rectangle {
        radius: 8
        color: chip.checked ? Theme.colors.secondaryContainer : "transparent"
        border.width: chip.checked ? 0 : 1
        border.color: Theme.colors.outline
        opacity: chip.enabled ? 1 : 0.38
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.colors.onSurface
            opacity: chip.down ? 0.12 : chip.hovered ? 0.08 : 0
        }
        FocusRing {
            shown: chip.visualFocus
            shapeRadius: 8
        }
    }
    ActivateOnEnter { target: chip }
}
