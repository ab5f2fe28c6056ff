import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Filled text field with an outline border of radius 12.
TextField {
    id: field
    font.family: Theme.data.fontFamily
    font.pixelSize: 16
    color: Theme.colors.onSurface
    placeholderTextColor: Theme.colors.onSurfaceVariant
    selectionColor: Theme.colors.primary
    selectedTextColor: Theme.colors.onPrimary
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14

    background: Rectangle {
        implicitWidth: 240
        implicitHeight: 52
        radius: Theme.data.fieldRadius
        color: Theme.colors.surfaceContainerHighest
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.colors.primary : Theme.colors.outline
    }
}
