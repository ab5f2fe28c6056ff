import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// Founding a guild: the notice, the icon picker, name and description, and "設立する".
Rectangle {
    id: page
    color: Theme.colors.surface
    property Item initialFocus: name

    GuildCreateScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "ギルドを設立"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Flickable {
            id: flick
            objectName: "guildCreateScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}
            // Dragging the form puts the typing away.
            onMovementStarted: if (name.activeFocus || detail.area.activeFocus) flick.forceActiveFocus()
            KeepFocusVisible { flickable: flick }

            ColumnLayout {
                id: column
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 560)
                spacing: 16

                Rectangle {
                    objectName: "foundingNotice"
                    Layout.fillWidth: true
                    implicitHeight: notice.implicitHeight + 24
                    radius: 12
                    color: Theme.colors.secondaryContainer
                    AppText {
                        id: notice
                        x: 12
                        y: 12
                        width: parent.width - 24
                        plainText: "設立直後はプライベートギルドです（最大10人・ランキング非掲載）。\n運営の承認を受けると公開ギルドになり、人数無制限・ランキングに掲載されます。"
                        color: Theme.colors.onSecondaryContainer
                        font.pixelSize: 12
                    }
                }

                Item {
                    objectName: "iconPicker"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 96
                    Layout.preferredHeight: 96
                    Rectangle {
                        anchors.fill: parent
                        visible: !controller.hasIcon
                        radius: 16
                        color: Theme.colors.surfaceContainerHighest
                        Text {
                            anchors.centerIn: parent
                            text: "add_photo_alternate"
                            font.family: "Material Icons Outlined"
                            font.pixelSize: 32
                            color: Theme.colors.onSurfaceVariant
                        }
                    }
                    RoundedImage {
                        objectName: "iconPreview"
                        anchors.fill: parent
                        visible: controller.hasIcon
                        radius: 16
                        decodeSize: 192
                        source: controller.iconSource
                    }
                    ClickableArea {
                        objectName: "iconPickerButton"
                        radius: 16
                        toolTip: "アイコンを選ぶ"
                        enabled: !controller.submitting
                        onClicked: controller.pickIcon()
                    }
                }

                AppTextField {
                    id: name
                    objectName: "guildNameField"
                    Layout.fillWidth: true
                    placeholderText: "ギルド名"
                    Accessible.name: "ギルド名"
                    maximumLength: controller.nameLimit
                    showCounter: true
                    onAccepted: detail.area.forceActiveFocus()
                }
                AppTextArea {
                    id: detail
                    objectName: "guildDetailField"
                    Layout.fillWidth: true
                    placeholderText: "説明・活動目標"
                    accessibleName: "説明・活動目標"
                    maximumLength: controller.detailLimit
                    maxLines: 3
                    // Enter starts a new line here; Ctrl+Enter founds.
                    onSubmitted: controller.submit(name.text, detail.text)
                }
                FilledButton {
                    objectName: "foundButton"
                    Layout.fillWidth: true
                    text: "設立する"
                    busy: controller.submitting
                    enabled: !controller.submitting
                    onClicked: controller.submit(name.text, detail.text)
                }
            }
        }
    }
}
