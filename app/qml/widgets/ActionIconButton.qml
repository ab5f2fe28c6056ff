import QtQuick
import QtQuick.Controls.Basic
import Zelora

// An outlined icon button of an action row. An action whose screen is not part of the
// application yet shows disabled, and its tooltip says so.
Item {
    id: action
    property string iconName
    property string toolTip
    property bool available: true
    signal clicked()

    implicitWidth: 48
    implicitHeight: 48

    IconButton {
        id: button
        anchors.centerIn: parent
        width: 48
        height: 48
        enabled: action.available
        iconName: action.iconName
        iconColor: Theme.colors.primary
        toolTip: action.toolTip
        onClicked: action.clicked()
    }
    Rectangle {
        anchors.fill: button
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
