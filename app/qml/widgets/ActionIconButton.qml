import QtQuick
import QtQuick.Controls.Basic
import Zelora

// An icon button of an action row, outlined unless told otherwise. An action whose screen is
// not part of the application yet shows disabled, and its tooltip says so.
Item {
    id: action
    property string iconName
    property string toolTip
    property bool available: true
    property bool outlined: true
    property color iconColor: Theme.colors.primary
    signal clicked()

    implicitWidth: outlined ? 48 : 40
    implicitHeight: outlined ? 48 : 40

    IconButton {
        id: button
        anchors.centerIn: parent
        width: action.implicitWidth
        height: action.implicitHeight
        enabled: action.available
        iconName: action.iconName
        iconColor: action.iconColor
        toolTip: action.toolTip
        onClicked: action.clicked()
    }
    Rectangle {
        anchors.fill: button
        visible: action.outlined
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.colors.outline
        opacity: action.available ? 1 : 0.38
    }
    // A disabled button has no hover of its own.
    HoverHandler { id: hover }
    ToolTip.visible: !action.available && hover.hovered
    ToolTip.delay: 600
    ToolTip.text: action.toolTip + "（準備中）"
}
