import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The announcement card: the three channels as tabs; under them, 340 pixels high, the
// channel's banner and its announcements. A tap on one opens it.
AppCard {
    id: card
    required property ServerInfoScreenController controller
    height: tabs.height + 340
    clip: true

    AppTabBar {
        id: tabs
        objectName: "announcementTabs"
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 8; rightMargin: 8; topMargin: 4 }
        labels: card.controller.channelLabels
        currentIndex: card.controller.selectedTab
        onCurrentIndexChanged: card.controller.selectedTab = currentIndex
        background: Item {}
    }

    Image {
        id: banner
        objectName: "announcementBanner"
        anchors { left: parent.left; right: parent.right; top: tabs.bottom }
        height: sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 0
        source: card.controller.banner
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: banner.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            objectName: "announcementBusy"
            anchors.centerIn: parent
            visible: !card.controller.channelLoaded
            running: visible
        }
        Text {
            objectName: "announcementEmpty"
            anchors.centerIn: parent
            visible: card.controller.channelLoaded && card.controller.announcements.length === 0
            text: "お知らせはありません"
            color: Theme.colors.onSurfaceVariant
            font.family: Theme.data.fontFamily
            font.pixelSize: 13
        }

        // A short list: a column in its own scroll area. Each entry opens its dialog when tapped
        // (and only then: a ListView would make its first entry current, and so open it,
        // whenever the list arrives).
        Flickable {
            id: list
            objectName: "announcementList"
            anchors.fill: parent
            clip: true
            contentHeight: entries.height
            boundsBehavior: Flickable.StopAtBounds
            KeepFocusVisible { flickable: list; margin: 0 }

            Column {
                id: entries
                width: list.width
                Repeater {
                    model: card.controller.announcements
                    delegate: ItemDelegate {
                        id: entry
                        required property int index
                        required property var modelData
                        objectName: "announcement" + index
                        width: parent ? parent.width : 0
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 8
                        bottomPadding: 8
                        hoverEnabled: true
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: modelData.title
                        contentItem: Column {
                            spacing: 2
                            Text {
                                width: parent.width
                                text: entry.modelData.title
                                color: Theme.colors.onSurface
                                font.family: Theme.data.fontFamily
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                visible: text.length > 0
                                text: entry.modelData.publishedAtLabel
                                color: Theme.colors.onSurfaceVariant
                                font.family: Theme.data.fontFamily
                                font.pixelSize: 11
                            }
                        }
                        background: Item {
                            Rectangle {
                                anchors.fill: parent
                                color: Theme.colors.onSurface
                                opacity: entry.down ? 0.12 : entry.hovered ? 0.08 : 0
                            }
                            FocusRing {
                                shown: entry.visualFocus
                                inset: true
                                shapeRadius: 4
                            }
                        }
                        ActivateOnEnter { target: entry }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 16; rightMargin: 16 }
                            visible: entry.index > 0
                            height: 1
                            color: Theme.colors.outlineVariant
                        }
                    }
                    onItemAdded: function(index, item) {
                        const button = item as ItemDelegate
                        button.clicked.connect(function() { card.controller.openAnnouncement(index) })
                    }
                }
            }
        }
    }
}
