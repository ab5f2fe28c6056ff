import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// How to join the game server, and the link of a game account with the one-time code.
Rectangle {
    id: page
    // Required: the home screen's gate, with sign-out; otherwise a pushed screen that closes
    // itself after a link.
    property bool linkRequired: false

    color: Theme.colors.surface

    JoinServerScreenController {
        id: controller
        linkRequired: page.linkRequired
        onCloseRequested: {
            if (Navigator.depth > 0 && Navigator.top === "JoinServerScreen")
                Navigator.pop()
        }
        // Clearing after a link (and capitals) reach the field from here.
        onChanged: {
            if (codeField.text !== controller.code) {
                const position = codeField.cursorPosition
                codeField.text = controller.code
                codeField.cursorPosition = Math.min(position, codeField.text.length)
            }
        }
    }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "サーバーに参加"
        showBack: !page.linkRequired
        trailing: [
            IconButton {
                objectName: "signOutAction"
                visible: page.linkRequired
                iconName: "logout"
                iconColor: Theme.data.appBarForeground
                toolTip: "ログアウト"
                onClicked: controller.signOut()
            }
        ]
    }

    Flickable {
        id: flick
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Dragging the page puts the keyboard away.
        onMovementStarted: flick.forceActiveFocus()
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: Math.max(16, (flick.width - width) / 2)
            y: 16
            width: Math.min(flick.width - 32, 720)
            spacing: 16

            SegmentedButtons {
                objectName: "editionSelector"
                Layout.fillWidth: true
                labels: controller.editionLabels
                currentIndex: controller.editionIndex
                onActivated: function(index) { controller.editionIndex = index }
            }

            AppText {
                objectName: "editionHint"
                Layout.fillWidth: true
                plainText: controller.hint
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }

            AppCard {
                Layout.fillWidth: true
                Layout.preferredHeight: guide.implicitHeight + 32

                ColumnLayout {
                    id: guide
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12

                    Text {
                        text: "参加方法"
                        color: Theme.colors.onSurface
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 16
                        font.bold: true
                    }
                    Repeater {
                        model: controller.steps
                        delegate: RowLayout {
                            id: stepRow
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 12
                            Rectangle {
                                Layout.alignment: Qt.AlignTop
                                Layout.preferredWidth: 24
                                Layout.preferredHeight: 24
                                radius: 12
                                color: Theme.colors.primary
                                Text {
                                    anchors.centerIn: parent
                                    text: stepRow.modelData.number
                                    color: Theme.colors.onPrimary
                                    font.family: Theme.data.fontFamily
                                    font.pixelSize: 12
                                    font.bold: true
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                AppText {
                                    Layout.fillWidth: true
                                    plainText: stepRow.modelData.title
                                    wrapMode: Text.Wrap
                                    color: Theme.colors.onSurface
                                    font.family: Theme.data.fontFamily
                                    font.pixelSize: 14
                                    font.bold: true
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    plainText: stepRow.modelData.text
                                    wrapMode: Text.Wrap
                                    color: Theme.colors.onSurfaceVariant
                                    font.family: Theme.data.fontFamily
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                }
            }

            SegmentedButtons {
                objectName: "accountTypeSelector"
                Layout.fillWidth: true
                labels: controller.accountTypeLabels
                currentIndex: controller.accountTypeIndex
                onActivated: function(index) { controller.accountTypeIndex = index }
            }

            AppTextField {
                id: codeField
                objectName: "codeField"
                Layout.fillWidth: true
                placeholderText: "ABC123"
                leftPadding: 48
                topPadding: 24
                bottomPadding: 8
                inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText
                enabled: !controller.busy
                onTextEdited: controller.code = text
                onAccepted: controller.submit()

                Text {
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    text: "vpn_key"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 20
                    color: Theme.colors.onSurfaceVariant
                }
                Text {
                    // The label of a filled field sits inside it, above the text.
                    anchors { left: parent.left; leftMargin: 48; top: parent.top; topMargin: 6 }
                    text: "ワンタイムコード"
                    color: codeField.activeFocus ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }
            }

            FilledButton {
                objectName: "linkButton"
                Layout.fillWidth: true
                text: "連携する"
                busy: controller.busy
                enabled: !controller.busy
                onClicked: controller.submit()
            }
        }
    }
}
