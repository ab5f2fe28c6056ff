import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Filled text field with an outline border of radius 12. `errorText` turns the outline to
// the error colour and shows below the field; `showCounter` shows "length/maximumLength".
TextField {
    id: field
    property string errorText
    property string helperText
    property bool showCounter: false
    // The figure after the slash; a field that trims what is pasted before cutting it keeps
    // its own limit and leaves maximumLength open.
    property int counterLimit: maximumLength
    readonly property bool hasError: errorText.length > 0
    readonly property bool hasSupport: hasError || helperText.length > 0 || showCounter

    // A message bar never covers where the user types (an error usually asks to type again).
    MessageBarPlacement.keepClear: true
    font.family: Theme.data.fontFamily
    font.pixelSize: 16
    // A disabled field reads as fixed: quieter text and outline, still legible.
    color: enabled ? Theme.colors.onSurface : Theme.colors.onSurfaceVariant
    placeholderTextColor: Theme.colors.onSurfaceVariant
    selectionColor: Theme.colors.primary
    selectedTextColor: Theme.colors.onPrimary
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: hasSupport ? 14 + 20 : 14

    background: Item {
        implicitWidth: 240
        implicitHeight: field.hasSupport ? 52 + 20 : 52
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 52
            radius: Theme.data.fieldRadius
            color: Theme.colors.surfaceContainerHighest
            border.width: field.activeFocus || field.hasError ? 2 : 1
            border.color: field.hasError ? Theme.colors.error : field.activeFocus ? Theme.colors.primary
                        : field.enabled ? Theme.colors.outline : Theme.colors.outlineVariant
        }
        Text {
            objectName: "fieldSupport"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; leftMargin: 16; rightMargin: field.showCounter ? 72 : 16 }
            text: field.hasError ? field.errorText : field.helperText
            color: field.hasError ? Theme.colors.error : Theme.colors.onSurfaceVariant
            font.family: Theme.data.fontFamily
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Text {
            objectName: "fieldCounter"
            anchors { right: parent.right; bottom: parent.bottom; rightMargin: 16 }
            visible: field.showCounter
            text: field.length + "/" + field.counterLimit
            color: field.hasError ? Theme.colors.error : Theme.colors.onSurfaceVariant
            font.family: Theme.data.fontFamily
            font.pixelSize: 12
        }
    }
}
