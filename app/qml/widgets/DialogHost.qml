import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// Shows the dialog Dialogs has on view: a confirmation, a choice, a text prompt or one of the
// application's own dialogs. Escape and a press outside dismiss it, which answers "no".
// Enter takes the default action: confirming (not for an irreversible action, whose button
// must be pressed), sending the prompt, or what the application's own dialog names with its
// `acceptDefault()`. Tab stays within the dialog; Up and Down move along a choice. An
// application's own dialog that sets `holdOpen` (while its form is being sent) is not dismissed
// by Escape or a press outside until it clears it; one that sets `modified` (its form holds
// what the user entered) is not dismissed by a stray press outside, only by Escape or its own
// buttons.
Item {
    id: host
    anchors.fill: parent
    z: 900

    readonly property int kind: Dialogs.kind
    readonly property int requestId: Dialogs.requestId
    property bool holdOpen: false
    property bool modified: false

    Popup {
        id: popup
        objectName: "dialogPopup"
        anchors.centerIn: parent
        modal: true
        focus: true
        dim: true
        closePolicy: host.holdOpen ? Popup.NoAutoClose
                                   : host.modified ? Popup.CloseOnEscape
                                                   : Popup.CloseOnEscape | Popup.CloseOnPressOutside
        width: Math.min(host.width - 48, host.kind === Dialogs.Custom ? 560 : 400)
        padding: 24
        // The request this popup shows; an answer for another one is never sent from here.
        property int shownId: 0
        // Where the keyboard was when the dialog opened: it goes back there once it closes,
        // so Escape, Tab and the screen's shortcuts keep working after a dialog.
        property Item returnFocus: null

        background: Rectangle {
            radius: 28
            color: Theme.colors.surfaceContainerHigh
        }

        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }

        onClosed: {
            if (shownId !== 0)
                Dialogs.dismiss(shownId)
            shownId = 0
            const back = returnFocus
            returnFocus = null
            if (back && back.visible && back.enabled)
                back.forceActiveFocus()
        }

        ColumnLayout {
            id: body
            width: popup.availableWidth
            spacing: 16
            // Holds the focus while no control has it, so Enter reaches the default action.
            focus: true
            Keys.onReturnPressed: function(event) { event.accepted = host.acceptDefault() }
            Keys.onEnterPressed: function(event) { event.accepted = host.acceptDefault() }
            Keys.onDownPressed: function(event) {
                event.accepted = host.focusOption(0) || KeyScroll.scroll(customSlot, event.key, event.modifiers)
            }
            Keys.onPressed: function(event) {
                if (event.key === Qt.Key_Escape && host.holdOpen)
                    event.accepted = true
                else
                    event.accepted = KeyScroll.scroll(customSlot, event.key, event.modifiers)
            }

            AppText {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                visible: text.length > 0 && host.kind !== Dialogs.Custom
                plainText: Dialogs.title
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 22
                wrapMode: Text.Wrap
            }
            AppText {
                objectName: "dialogText"
                Layout.fillWidth: true
                visible: host.kind === Dialogs.Confirm && text.length > 0
                plainText: Dialogs.text
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
                lineHeight: 1.3
                wrapMode: Text.Wrap
            }

            // Choice: one row per option.
            ColumnLayout {
                id: options
                Layout.fillWidth: true
                Layout.leftMargin: -12
                Layout.rightMargin: -12
                visible: host.kind === Dialogs.Choose
                spacing: 0
                Repeater {
                    model: host.kind === Dialogs.Choose ? Dialogs.options : []
                    delegate: ItemDelegate {
                        id: option
                        required property int index
                        required property string modelData
                        objectName: "dialogOption" + index
                        Layout.fillWidth: true
                        implicitHeight: 48
                        focusPolicy: Qt.StrongFocus
                        // Along the options only.
                        Keys.onUpPressed: option.focusNeighbour(false)
                        Keys.onDownPressed: option.focusNeighbour(true)

                        function focusNeighbour(forward) {
                            const next = option.nextItemInFocusChain(forward)
                            if (next && next.parent === option.parent && next.y < option.y !== forward)
                                next.forceActiveFocus(Qt.TabFocusReason)
                        }
                        text: modelData
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 16
                        contentItem: Text {
                            text: option.text
                            font: option.font
                            color: Theme.colors.onSurface
                            verticalAlignment: Text.AlignVCenter
                            leftPadding: 12
                            elide: Text.ElideRight
                        }
                        background: Item {
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: Theme.colors.onSurface
                                opacity: option.down ? 0.12 : option.hovered ? 0.08 : 0
                            }
                            FocusRing {
                                shown: option.visualFocus
                                inset: true
                                shapeRadius: 8
                            }
                        }
                        ActivateOnEnter { target: option }
                        onClicked: Dialogs.answer(Dialogs.requestId, option.index)
                    }
                }
            }

            AppTextField {
                id: promptField
                objectName: "dialogField"
                Layout.fillWidth: true
                visible: host.kind === Dialogs.Prompt
                placeholderText: Dialogs.label
                maximumLength: Dialogs.maxLength > 0 ? Dialogs.maxLength : 32767
                onAccepted: if (Dialogs.enterSubmits) host.answer(text)
            }

            Item {
                id: customSlot
                objectName: "dialogCustomSlot"
                Layout.fillWidth: true
                visible: host.kind === Dialogs.Custom
                implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            }

            RowLayout {
                Layout.fillWidth: true
                visible: host.kind === Dialogs.Confirm || host.kind === Dialogs.Prompt
                spacing: 8
                Item { Layout.fillWidth: true }
                TextButton {
                    objectName: "dialogCancel"
                    visible: text.length > 0
                    text: Dialogs.cancelLabel
                    onClicked: host.answer(host.kind === Dialogs.Confirm ? false : null)
                }
                TextButton {
                    objectName: "dialogConfirm"
                    visible: !Dialogs.destructive
                    text: Dialogs.confirmLabel
                    onClicked: host.answer(host.kind === Dialogs.Confirm ? true : promptField.text)
                }
                FilledButton {
                    objectName: "dialogConfirmDanger"
                    visible: Dialogs.destructive
                    danger: true
                    text: Dialogs.confirmLabel
                    onClicked: host.answer(true)
                }
            }
        }
    }

    function answer(value) {
        Dialogs.answer(popup.shownId, value)
    }

    // Enter where no control took it; true when it did something.
    function acceptDefault() {
        switch (host.kind) {
        case Dialogs.Confirm:
            if (Dialogs.destructive)
                return false
            host.answer(true)
            return true
        case Dialogs.Prompt:
            if (!Dialogs.enterSubmits)
                return true
            host.answer(promptField.text)
            return true
        case Dialogs.Custom: {
            const item = customSlot.children.length > 0 ? customSlot.children[0] : null
            if (item && typeof item.acceptDefault === "function") {
                item.acceptDefault()
                return true
            }
            return false
        }
        default:
            return false
        }
    }

    function focusOption(index) {
        if (host.kind !== Dialogs.Choose)
            return false
        for (let i = 0; i < options.children.length; ++i) {
            const option = options.children[i]
            if (option.objectName === "dialogOption" + index) {
                option.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
        }
        return false
    }

    function clearCustom() {
        host.holdOpen = false
        host.modified = false
        for (let i = customSlot.children.length - 1; i >= 0; --i)
            customSlot.children[i].destroy()
    }

    function showCurrent() {
        clearCustom()
        if (host.kind === Dialogs.None) {
            popup.shownId = 0
            popup.close()
            return
        }
        popup.shownId = host.requestId
        if (host.kind === Dialogs.Prompt)
            promptField.text = Dialogs.initial
        if (host.kind === Dialogs.Custom) {
            const component = Dialogs.component(Dialogs.dialog, host)
            const item = component ? component.createObject(customSlot, Dialogs.args) : null
            if (!item) {
                const id = popup.shownId
                popup.shownId = 0
                Dialogs.dismiss(id)
                return
            }
            item.width = Qt.binding(function() { return customSlot.width })
            if (item.holdOpen !== undefined)
                host.holdOpen = Qt.binding(function() { return item.holdOpen === true })
            if (item.modified !== undefined)
                host.modified = Qt.binding(function() { return item.modified === true })
        }
        if (!popup.visible) {
            const window = host.Window.window
            popup.returnFocus = window ? window.activeFocusItem : null
        }
        popup.open()
        if (host.kind === Dialogs.Prompt)
            promptField.forceActiveFocus()
        else
            body.forceActiveFocus()
    }

    onRequestIdChanged: showCurrent()
    Component.onCompleted: if (host.kind !== Dialogs.None) showCurrent()
}
