import QtQuick
import QtQuick.Layouts
import Zelora

// The game server's status: a progress indicator until one is known, then the community's
// icon and name, the coloured dot with the count or "メンテナンス中", and "参加". A tap shows
// or hides who is playing when someone is.
AppCard {
    id: card
    required property ServerInfoScreenController controller
    height: (card.controller.hasStatus ? column.implicitHeight : 56) + 32

    ClickableArea {
        objectName: "statusTapArea"
        enabled: card.controller.canTogglePlayers
        radius: card.radius
        hoverOpacity: 0.04
        toolTip: card.controller.playersShown ? "クリックで参加中のプレイヤーを隠す" : "クリックで参加中のプレイヤーを表示"
        onClicked: card.controller.tapStatus()
    }

    AppBusyIndicator {
        objectName: "statusBusy"
        anchors.centerIn: parent
        visible: !card.controller.hasStatus && !card.controller.statusFailed
        running: visible
    }
    Text {
        objectName: "statusFailed"
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
        visible: card.controller.statusFailed
        text: "サーバーの状態を取得できませんでした（F5で更新）"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.colors.onSurfaceVariant
        font.family: Theme.data.fontFamily
        font.pixelSize: 13
    }

    ColumnLayout {
        id: column
        visible: card.controller.hasStatus
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            RoundedImage {
                Layout.preferredWidth: 56
                Layout.preferredHeight: 56
                radius: 12
                source: AppPaths.asset("icon.jpg")
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: "Zeloraサーバー"
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                RowLayout {
                    spacing: 6
                    Rectangle {
                        objectName: "statusDot"
                        Layout.preferredWidth: 10
                        Layout.preferredHeight: 10
                        radius: 5
                        color: card.controller.dotColor
                    }
                    Text {
                        objectName: "statusLabel"
                        text: card.controller.statusLabel
                        color: Theme.colors.onSurfaceVariant
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 13
                    }
                }
            }
            FilledButton {
                objectName: "joinButton"
                text: "参加"
                leftPadding: 16
                rightPadding: 16
                topPadding: 6
                bottomPadding: 6
                onClicked: card.controller.openJoinGuide()
            }
        }

        Flow {
            objectName: "playerChips"
            Layout.fillWidth: true
            visible: card.controller.playersShown
            spacing: 6
            Repeater {
                model: card.controller.playersShown ? card.controller.players : []
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    implicitWidth: name.implicitWidth + 20
                    implicitHeight: 26
                    width: implicitWidth
                    height: implicitHeight
                    radius: 8
                    color: Theme.colors.secondaryContainer
                    Text {
                        id: name
                        anchors.centerIn: parent
                        text: chip.modelData
                        color: Theme.colors.onSecondaryContainer
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
