import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The administration panel of the user's own guild: basic information, invite codes,
// members, the board with a live preview on wide windows, and disbanding for the master.
// F5 or Ctrl+R loads the invites and members again; Ctrl+S saves the information while one
// of its fields is being edited, else the board.
Rectangle {
    id: page
    // The Guild of the own-guild view, handed on to the controller untouched.
    property var guild
    property Item initialFocus: controller.isMaster ? nameField : detailField.area
    readonly property bool wide: flick.width >= 900
    color: Theme.colors.surface

    GuildAdminScreenController {
        id: controller
        guild: page.guild
    }

    function saveFromKeyboard() {
        if (nameField.activeFocus || detailField.area.activeFocus)
            controller.saveBasicInfo(nameField.text, detailField.text)
        else
            controller.saveBoard(boardField.text)
    }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "ギルド管理パネル"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Flickable {
            id: flick
            objectName: "guildAdminScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height + 1, column.implicitHeight + 32)
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}
            // Dragging the page puts the typing away.
            onMovementStarted: {
                if (nameField.activeFocus || detailField.area.activeFocus || boardField.area.activeFocus)
                    flick.forceActiveFocus()
            }

            ColumnLayout {
                id: column
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, page.wide ? 1040 : 720)
                spacing: 12

                // Basic information.
                Text {
                    text: "ギルド情報"
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    Item {
                        objectName: "adminIconPicker"
                        visible: controller.isMaster
                        Layout.preferredWidth: 64
                        Layout.preferredHeight: 64
                        Rectangle {
                            anchors.fill: parent
                            visible: !controller.hasIcon
                            radius: 16
                            color: Theme.colors.surfaceContainerHighest
                            Text {
                                anchors.centerIn: parent
                                text: "add_photo_alternate"
                                font.family: "Material Icons Outlined"
                                font.pixelSize: 28
                                color: Theme.colors.onSurfaceVariant
                            }
                        }
                        RoundedImage {
                            objectName: "adminIconPreview"
                            anchors.fill: parent
                            visible: controller.hasIcon
                            radius: 16
                            decodeSize: 128
                            source: controller.iconSource
                        }
                        ClickableArea {
                            objectName: "adminIconButton"
                            radius: 16
                            toolTip: "アイコンを選ぶ"
                            onClicked: controller.pickIcon()
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            text: "ギルド名"
                            color: Theme.colors.onSurfaceVariant
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 12
                        }
                        AppTextField {
                            id: nameField
                            objectName: "adminNameField"
                            Layout.fillWidth: true
                            text: controller.initialName
                            enabled: controller.isMaster
                            placeholderText: "ギルド名"
                            Accessible.name: "ギルド名"
                            onAccepted: detailField.area.forceActiveFocus()
                        }
                    }
                }
                AppText {
                    objectName: "adminNameNote"
                    Layout.fillWidth: true
                    visible: !controller.isMaster
                    plainText: "ギルド名とアイコンの変更はギルドマスターのみ行えます"
                    color: Theme.colors.onSurfaceVariant
                    font.pixelSize: 12
                }
                Text {
                    text: "説明・活動目標"
                    color: Theme.colors.onSurfaceVariant
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }
                AppTextArea {
                    id: detailField
                    objectName: "adminDetailField"
                    Layout.fillWidth: true
                    text: controller.initialDetail
                    placeholderText: "説明・活動目標"
                    accessibleName: "説明・活動目標"
                    maxLines: 3
                    onSubmitted: controller.saveBasicInfo(nameField.text, detailField.text)
                }
                TonalButton {
                    objectName: "adminSaveInfo"
                    text: "保存"
                    enabled: !controller.saving
                    onClicked: controller.saveBasicInfo(nameField.text, detailField.text)
                }

                Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; implicitHeight: 1; color: Theme.colors.outlineVariant }

                // Invite codes.
                Text {
                    text: "招待コード"
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
                Column {
                    Layout.fillWidth: true
                    Repeater {
                        model: controller.invites
                        delegate: GuildAdminInviteRow {
                            required property var modelData
                            width: parent ? parent.width : 0
                            invite: modelData
                        }
                        onItemAdded: function(index, item) {
                            const row = item as GuildAdminInviteRow
                            row.copyRequested.connect(controller.copyInvite)
                            row.revokeRequested.connect(controller.revokeInvite)
                        }
                    }
                }
                TextButton {
                    objectName: "adminCreateInvite"
                    text: "招待コードを発行"
                    iconName: "add"
                    onClicked: controller.createInvite()
                }

                Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; implicitHeight: 1; color: Theme.colors.outlineVariant }

                // Members.
                Text {
                    text: "メンバー管理"
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
                Column {
                    Layout.fillWidth: true
                    Repeater {
                        model: controller.members
                        delegate: GuildAdminMemberRow {
                            required property var modelData
                            width: parent ? parent.width : 0
                            member: modelData
                        }
                        onItemAdded: function(index, item) {
                            const row = item as GuildAdminMemberRow
                            row.changeRoleRequested.connect(controller.changeRole)
                            row.kickRequested.connect(controller.kick)
                        }
                    }
                }

                Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; implicitHeight: 1; color: Theme.colors.outlineVariant }

                // The board, with its rendering beside it on wide windows.
                Text {
                    text: "掲示板"
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: page.wide ? 2 : 1
                    columnSpacing: 16
                    rowSpacing: 12
                    AppTextArea {
                        id: boardField
                        objectName: "adminBoardField"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        text: controller.initialBoard
                        placeholderText: "# お知らせ\n## クエスト\n- 拠点作成\n- 整地\n*ギルドメンバーにのみ表示されます*"
                        accessibleName: "掲示板"
                        maxLines: page.wide ? 14 : 6
                        onSubmitted: controller.saveBoard(boardField.text)
                    }
                    AppCard {
                        objectName: "adminBoardPreview"
                        visible: page.wide
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: Math.max(boardField.implicitHeight, preview.implicitHeight + 32)
                        elevation: 0
                        MarkdownView {
                            id: preview
                            objectName: "adminBoardMarkdown"
                            x: 16
                            y: 16
                            width: parent.width - 32
                            markdown: boardField.text
                        }
                    }
                }
                TonalButton {
                    objectName: "adminSaveBoard"
                    text: "掲示板を保存"
                    enabled: !controller.saving
                    onClicked: controller.saveBoard(boardField.text)
                }

                Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; implicitHeight: 1; color: Theme.colors.outlineVariant; visible: controller.isMaster }

                OutlinedButton {
                    objectName: "adminDisband"
                    visible: controller.isMaster
                    danger: true
                    text: "ギルドを解散"
                    iconName: "delete_forever"
                    onClicked: controller.disband()
                }
            }
        }

        PullToRefresh {
            flickable: flick
            refreshing: controller.refreshing
            onRefresh: controller.refresh()
        }
    }

    Shortcut {
        sequence: "Ctrl+S"
        enabled: page.enabled && page.visible && !controller.saving
        onActivated: page.saveFromKeyboard()
    }

    // The lists load once the panel is on view, after that frame.
    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
