import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Multi-line text field in the look of AppTextField: at least `minLines` lines high, grows up
// to `maxLines` lines, then scrolls; with `maximumLength` above 0, typing or pasting stops at that many characters and
// the counter shows below. Enter starts a new line; Ctrl+Enter emits `submitted()`. With
// `enterSubmits` Enter itself submits and Shift+Enter starts a new line; an Enter that confirms
// an input method's conversion (Japanese) never submits. `pasteHandler`, when set, is asked
// first on Ctrl+V (a function answering true when it took the clipboard, e.g. a picture).
ScrollView {
    id: view
    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property int maximumLength: 0
    property int minLines: 1
    property int maxLines: 3
    property string accessibleName
    property bool enterSubmits: false
    property var pasteHandler: null
    signal submitted()
    readonly property alias area: area
    readonly property real lineHeight: fontMetrics.height

    MessageBarPlacement.keepClear: true
    implicitHeight: Math.min(Math.max(area.implicitHeight, lineHeight * minLines + area.topPadding + area.bottomPadding),
                             lineHeight * maxLines + area.topPadding + area.bottomPadding)
                    + (maximumLength > 0 ? 20 : 0)
    bottomPadding: maximumLength > 0 ? 20 : 0
    clip: true

    FontMetrics {
        id: fontMetrics
        font: area.font
    }

    TextArea {
        id: area
        wrapMode: TextEdit.Wrap
        Accessible.name: view.accessibleName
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
        // Tab moves on, as in every other field.
        Keys.onTabPressed: function(event) { area.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason); event.accepted = true }
        Keys.onBacktabPressed: function(event) { area.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason); event.accepted = true }
        Keys.onPressed: function(event) {
            if (view.pasteHandler && event.matches(StandardKey.Paste)) {
                event.accepted = view.pasteHandler() === true
                return
            }
            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                return
            // The input method confirms its conversion with it: no line break, no submit.
            if (area.inputMethodComposing) {
                event.accepted = true
                return
            }
            if (event.modifiers & Qt.ControlModifier) {
                event.accepted = true
                view.submitted()
            } else if (view.enterSubmits && !(event.modifiers & Qt.ShiftModifier)) {
                event.accepted = true
                view.submitted()
            }
        }
        onTextChanged: {
            if (view.maximumLength > 0 && area.length > view.maximumLength) {
                const cursor = Math.min(area.cursorPosition, view.maximumLength)
                area.remove(view.maximumLength, area.length)
                area.cursorPosition = cursor
            }
        }
        background: Rectangle {
            radius: Theme.data.fieldRadius
            color: Theme.colors.surfaceContainerHighest
            border.width: area.activeFocus ? 2 : 1
            border.color: area.activeFocus ? Theme.colors.primary : Theme.colors.outline
        }
    }

    Text {
        objectName: "areaCounter"
        parent: view
        anchors { right: parent.right; bottom: parent.bottom; rightMargin: 16 }
        visible: view.maximumLength > 0
        text: area.length + "/" + view.maximumLength
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 12
    }
}
