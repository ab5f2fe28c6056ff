import QtQuick
import QtQuick.Layouts
import Zelora

// The server rules: the notice that the website's version wins, then the three sections.
// Not scrolling by itself, so a page can place it above its own content.
ColumnLayout {
    id: content
    spacing: 16

    TextMetrics {
        id: officialLabel
        font.family: Theme.data.fontFamily
        font.pixelSize: 14
        font.weight: Font.Medium
        text: "公式サイトで最新のルールを見る"
    }

    RulesContentController { id: rules }

    Rectangle {
        objectName: "rulesOfficialNotice"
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
                plainText: "最新のルールは公式サイトに掲載しています。本アプリ内の記載と相違がある場合は、公式サイトの内容が優先されます。"
                wrapMode: Text.Wrap
                color: Theme.colors.onSecondaryContainer
                font.family: Theme.data.fontFamily
                font.pixelSize: 12
            }
            TextButton {
                objectName: "rulesOfficialButton"
                // Room for the whole label (icon, gap and paddings included) while the notice wraps.
                Layout.minimumWidth: Math.min(officialLabel.advanceWidth + 64, noticeRow.width / 2)
                iconName: "open_in_new"
                text: "公式サイトで最新のルールを見る"
                onClicked: rules.openOfficialPage()
            }
        }
    }

    Repeater {
        model: rules.sections
        delegate: AppCard {
            id: sectionCard
            required property var modelData
            Layout.fillWidth: true
            Layout.preferredHeight: sectionColumn.implicitHeight + 32

            ColumnLayout {
                id: sectionColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8

                RowLayout {
                    spacing: 8
                    Text {
                        text: sectionCard.modelData.icon
                        font.family: "Material Icons Outlined"
                        font.pixelSize: 20
                        color: Theme.colors.primary
                    }
                    Text {
                        text: sectionCard.modelData.heading
                        color: Theme.colors.onSurface
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 16
                        font.bold: true
                    }
                }

                Repeater {
                    model: sectionCard.modelData.items
                    delegate: RowLayout {
                        id: itemRow
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.alignment: Qt.AlignTop
                            text: "・"
                            color: Theme.colors.primary
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 13
                        }
                        AppText {
                            Layout.fillWidth: true
                            plainText: itemRow.modelData
                            wrapMode: Text.Wrap
                            color: Theme.colors.onSurface
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 13
                            lineHeight: 1.2
                        }
                    }
                }

                Rectangle {
                    objectName: "rulesNotes"
                    visible: sectionCard.modelData.extra === "notes"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Layout.preferredHeight: visible ? notesColumn.implicitHeight + 24 : 0
                    radius: 8
                    color: Theme.colors.surfaceContainerHighest

                    ColumnLayout {
                        id: notesColumn
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 6
                        Text {
                            text: "注釈："
                            color: Theme.colors.onSurface
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 12
                            font.bold: true
                        }
                        Repeater {
                            model: sectionCard.modelData.notes
                            delegate: RowLayout {
                                id: noteRow
                                required property var modelData
                                Layout.fillWidth: true
                                spacing: 6
                                Text {
                                    Layout.alignment: Qt.AlignTop
                                    text: noteRow.modelData.marker
                                    color: Theme.colors.primary
                                    font.family: Theme.data.fontFamily
                                    font.pixelSize: 12
                                    font.bold: true
                                }
                                AppText {
                                    Layout.fillWidth: true
                                    plainText: noteRow.modelData.text
                                    wrapMode: Text.Wrap
                                    color: Theme.colors.onSurface
                                    font.family: Theme.data.fontFamily
                                    font.pixelSize: 12
                                }
                            }
                        }
                    }
                }

                TextButton {
                    objectName: "rulesHelpButton"
                    visible: sectionCard.modelData.extra === "help"
                    Layout.leftMargin: -12
                    iconName: "lightbulb"
                    text: "詳しくは、ヘルプをご覧ください。"
                    onClicked: helpOpener.openHelpPage()
                    RulesContentController { id: helpOpener }
                }
            }
        }
    }
}
