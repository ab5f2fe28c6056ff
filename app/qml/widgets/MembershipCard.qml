import QtQuick
import QtQuick.Layouts
import Zelora

// The numbered membership card in the ID-1 card format (at most 400 wide, centred in its
// parent's width) over the community's own card picture.
Item {
    id: holder
    // {mainName, subName, numberText, headUrl, guildLine, titles, dateText}
    property var face: ({})
    readonly property real cardWidth: Math.min(width, 400)
    // Only for the name of the head picture cache.
    PlayerHeadController { id: heads }
    implicitWidth: 400
    implicitHeight: cardWidth / 1.585185185185185

    Item {
        id: card
        objectName: "membershipCard"
        width: holder.cardWidth
        height: holder.implicitHeight
        anchors.horizontalCenter: parent.horizontalCenter

        RoundedImage {
            anchors.fill: parent
            radius: 20
            source: AppPaths.asset("images/profile_background.png")
            decodeSize: Math.round(Math.max(card.width, card.height) * (card.Screen.devicePixelRatio > 0 ? card.Screen.devicePixelRatio : 1))
        }
        // Keeps the white print readable whatever the picture holds beneath it.
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: "#000000"
            opacity: 0.28
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: "ZELORA SERVER"
                    color: "#FFFFFF"
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 14
                    font.bold: true
                    font.letterSpacing: 1.5
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "cardNumber"
                    text: holder.face.numberText ?? ""
                    color: "#FFFFFF"
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 13
                }
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Item {
                    Layout.preferredWidth: 56
                    Layout.preferredHeight: 56
                    Rectangle {
                        anchors.fill: parent
                        visible: head.status !== RoundedImage.Ready
                        radius: 12
                        color: "#9E9E9E"
                        Text {
                            anchors.centerIn: parent
                            text: "person"
                            font.family: "Material Icons Outlined"
                            font.pixelSize: 34
                            color: "#FFFFFF"
                        }
                    }
                    RoundedImage {
                        id: head
                        anchors.fill: parent
                        radius: 12
                        cache: heads.cache
                        decodeSize: Math.min(128, Math.round(56 * (card.Screen.devicePixelRatio > 0 ? card.Screen.devicePixelRatio : 1)))
                        source: holder.face.headUrl ?? ""
                        visible: status === RoundedImage.Ready
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "cardMainName"
                        Layout.fillWidth: true
                        text: holder.face.mainName ?? ""
                        color: "#FFFFFF"
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 18
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "cardSubName"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: holder.face.subName ?? ""
                        color: "#FFFFFF"
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "cardGuild"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        text: holder.face.guildLine ?? ""
                        color: "#FFFFFF"
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: holder.face.titles ?? []
                    delegate: Rectangle {
                        id: titleChip
                        required property string modelData
                        objectName: "cardTitle"
                        Layout.maximumWidth: (titleChip.parent ? titleChip.parent.width : 0) / 2 - 6
                        implicitWidth: titleText.implicitWidth + 16
                        implicitHeight: 22
                        radius: 11
                        color: "#66000000"
                        border.width: 1
                        border.color: "#99FFFFFF"
                        Text {
                            id: titleText
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 16)
                            text: titleChip.modelData
                            color: "#FFFFFF"
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                    }
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "cardDate"
                    text: holder.face.dateText ?? ""
                    color: "#FFFFFF"
                    font.family: Theme.data.fontFamily
                    font.pixelSize: 12
                }
            }
        }
    }
}
