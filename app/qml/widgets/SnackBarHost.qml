import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The floating message bar. What it shows and for how long comes from MessageBars; where it
// goes, clear of the screen's main action, from MessageBarPlacement. A click dismisses it and
// resting the pointer on it keeps it.
//
// It lies in the window's pop-up layer above every dialog, so a message about a dialog's form
// is not darkened by that dialog's dimming. The layer is only as big as the bar: the rest of the
// window keeps its clicks, and a click on the bar ends there rather than counting as a press
// outside the dialog.
Item {
    id: host
    anchors.fill: parent
    z: 1000

    MessageBarPlacement {
        id: placement
        host: host
        barWidth: bar.width
        barHeight: bar.height
        active: bar.shown
    }

    Popup {
        id: layer
        x: bar.x
        y: bar.y
        width: bar.width
        height: bar.height
        z: 1000
        padding: 0
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        background: null
        enter: null
        exit: null
        visible: bar.visible

        Rectangle {
            width: bar.width
            height: bar.height
            radius: 4
            color: Theme.colors.inverseSurface
            opacity: bar.opacity

            Accessible.role: Accessible.AlertMessage
            Accessible.name: bar.text

            Text {
                id: label
                objectName: "snackBarText"
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                text: bar.text
                color: Theme.colors.inverseOnSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onContainsMouseChanged: MessageBars.setHovered(containsMouse)
                onClicked: MessageBars.dismiss()
            }
        }
    }

    // The bar's place, size and fade in the window; the pop-up above follows it.
    Item {
        id: bar
        objectName: "snackBar"
        readonly property bool shown: MessageBars.showing
        // Kept while the bar fades out, so its text does not vanish before it does.
        property string text
        x: placement.x
        y: shown ? placement.y : host.height
        width: Math.min(host.width - 32, Math.max(label.implicitWidth + 32, 344), 560)
        height: label.implicitHeight + 28
        opacity: shown ? 1 : 0
        visible: opacity > 0

        onShownChanged: if (bar.shown) bar.text = MessageBars.current
        Component.onCompleted: if (bar.shown) bar.text = MessageBars.current
        Connections {
            target: MessageBars
            function onChanged() {
                if (MessageBars.showing)
                    bar.text = MessageBars.current
            }
        }

        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }
}
