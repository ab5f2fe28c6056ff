import QtQuick
import QtQuick.Layouts
import Zelora

// The in-game commands: the notice that the website's version wins, the tip for the Bedrock
// edition, then the three sections of command groups. Not scrolling by itself.
ColumnLayout {
    id: content
    spacing: 16

    TextMetrics {
        id: officialLabel
        font.family: Theme.data.fontFamily
        font.pixelSize: 14
        font.weight: Font.Medium
        text: "公式サイトで最新のコマンドを見る"
    }

    CommandsContentController { id: commands }

    Rectangle {
        objectName: "commandsOfficialNotice"
        Layout.fillWidth: true
        Layout.preferredHeight: noticeRow.implicitHeight + 24
        radius: 12
        color: Theme.colors.secondaryContainer

        RowLayout {
            id: noticeRow
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 12
            Text {
                Layout.alignment: Qt.AlignTop
                text: "info"
                font.family: "Material Icons Outlined"
                font.pixelSize: 20
                color: Theme.colors.onSecondaryContainer
            }
            AppText {
                Layout.fillWidth: true
                plainText: "最新のコマンドは公式サイトに掲載しています。本アプリ内の記載と相違がある場合は、公式サイトの内容が優先されます。"
                wrapMode: Text.Wrap
                color: Theme.colors.onSecondaryContainer
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }
            TextButton {
                objectName: "commandsOfficialButton"
                // Room for the whole label (icon, gap and paddings included) while the notice wraps.
                Layout.minimumWidth: Math.min(officialLabel.advanceWidth + 64, noticeRow.width / 2)
                iconName: "open_in_new"
                text: "公式サイトで最新のコマンドを見る"
                onClicked: commands.openOfficialPage()
            }
        }
    }

    Rectangle {
        objectName: "bedrockTips"
        Layout.fillWidth: true
        Layout.preferredHeight: tipsRow.implicitHeight + 32
        radius: 12
        color: Theme.colors.tertiaryContainer

        RowLayout {
            id: tipsRow
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            Text {
                Layout.alignment: Qt.AlignTop
                text: "lightbulb"
                font.family: "Material Icons Outlined"
                font.pixelSize: 24
                color: Theme.colors.onTertiaryContainer
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Text {
                    text: "統合版で参加される方へ"
                    color: Theme.colors.onTertiaryContainer
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
                AppText {
                    Layout.fillWidth: true
                    plainText: "統合版（スマホ/Switch/PS4,5）で参加される方は、コマンドメニューをご利用いただけます。チャット欄に入力する手間が省けるので、オススメです👍"
                    wrapMode: Text.Wrap
                    color: Theme.colors.onTertiaryContainer
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 13
                }
                AppText {
                    Layout.fillWidth: true
                    plainText: "使い方：金の斧をクラフトして、斧を振ってみてください。"
                    wrapMode: Text.Wrap
                    color: Theme.colors.onTertiaryContainer
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 13
                    font.bold: true
                }
            }
        }
    }

    Repeater {
        model: commands.sections
        delegate: ColumnLayout {
            id: section
            required property var modelData
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 12

            RowLayout {
                spacing: 8
                Text {
                    text: section.modelData.icon
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 20
                    color: Theme.colors.primary
                }
                Text {
                    text: section.modelData.heading
                    color: Theme.colors.onSurface
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
            }

            Repeater {
                model: section.modelData.groups
                delegate: AppCard {
                    id: group
                    objectName: "commandGroup"
                    required property var modelData
                    readonly property bool titled: modelData.title.length > 0
                    Layout.fillWidth: true
                    Layout.preferredHeight: groupColumn.implicitHeight + 32
                    // A titled group is a flat outlined card; the untitled one a plain card.
                    radius: titled ? 12 : Theme.data.cardRadius
                    elevation: titled ? 0 : Theme.data.cardElevation
                    color: Theme.colors.surfaceContainerLow

                    Rectangle {
                        visible: group.titled
                        anchors.fill: parent
                        radius: group.radius
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.colors.outlineVariant
                    }

                    ColumnLayout {
                        id: groupColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12

                        Text {
                            visible: group.titled
                            text: group.modelData.title
                            color: Theme.colors.primary
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 14
                            font.bold: true
                        }
                        Repeater {
                            model: group.modelData.entries
                            delegate: ColumnLayout {
                                id: entry
                                objectName: "commandEntry"
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 4
                                Item {
                                    Layout.fillWidth: true
                                    implicitHeight: commandText.height
                                    Text {
                                        id: commandText
                                        width: Math.min(implicitWidth, parent.width)
                                        leftPadding: 8
                                        rightPadding: 8
                                        topPadding: 4
                                        bottomPadding: 4
                                        text: entry.modelData.command
                                        wrapMode: Text.WrapAnywhere
                                        color: Theme.colors.primary
                                        font.family: "monospace"
                                        font.pixelSize: 13
                                        font.bold: true
                                        Rectangle {
                                            z: -1
                                            anchors.fill: parent
                                            radius: 6
                                            color: Theme.colors.surfaceContainerHighest
                                        }
                                    }
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    plainText: entry.modelData.description
                                    wrapMode: Text.Wrap
                                    color: Theme.colors.onSurface
                                    font.family: Theme.data.fontFamily
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
