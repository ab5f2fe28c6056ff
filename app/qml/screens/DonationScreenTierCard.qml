import QtQuick
import QtQuick.Layouts
import Zelora

// One donation amount: the amount in yen, the coins it brings, and "寄付" on the right. The
// card and its button both send `activated`.
AppCard {
    id: card
    property string yenLabel
    property string coinLine
    signal activated()

    implicitHeight: row.implicitHeight + 32

    MouseArea {
        id: area
        objectName: "tierTapArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.activated()
        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: Theme.colors.onSurface
            opacity: area.pressed ? 0.12 : area.containsMouse ? 0.08 : 0
        }
    }

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 20; rightMargin: 16 }
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            AppText {
                objectName: "tierYen"
                Layout.fillWidth: true
                plainText: card.yenLabel
                wrapMode: Text.Wrap
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pixelSize: 26
                font.bold: true
            }
            AppText {
                objectName: "tierCoins"
                Layout.fillWidth: true
                plainText: card.coinLine
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 14
            }
        }
        FilledButton {
            objectName: "tierButton"
            text: "寄付"
            iconName: "open_in_new"
            onClicked: card.activated()
        }
    }
}
