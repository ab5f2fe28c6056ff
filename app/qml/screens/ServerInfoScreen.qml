import QtQuick
import Zelora

// The home section: status, announcements, menu and picture buttons. Wider than tall: the
// status across the top, the announcements left of the menu and the pictures; otherwise one
// column. The page scrolls as a whole; pulling it down fetches the status again.
Item {
    id: page
    readonly property bool wide: page.width > page.height

    ServerInfoScreenController { id: screenController }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "ホーム"
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        Flickable {
            id: flick
            objectName: "serverInfoScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.height + 32
            clip: true
            boundsBehavior: Flickable.DragOverBounds

            Item {
                id: body
                x: 16
                y: 16
                width: flick.width - 32
                readonly property real half: (width - 16) / 2
                height: page.wide
                        ? status.height + 16 + Math.max(announcements.height, menu.height + 16 + pictures.height)
                        : status.height + announcements.height + menu.height + pictures.height + 48

                ServerInfoScreenStatusCard {
                    id: status
                    controller: screenController
                    width: body.width
                }
                ServerInfoScreenAnnouncements {
                    id: announcements
                    controller: screenController
                    y: status.height + 16
                    width: page.wide ? body.half : body.width
                }
                ServerInfoScreenMenu {
                    id: menu
                    controller: screenController
                    x: page.wide ? body.half + 16 : 0
                    y: page.wide ? announcements.y : announcements.y + announcements.height + 16
                    width: page.wide ? body.half : body.width
                }
                ServerInfoScreenPictures {
                    id: pictures
                    controller: screenController
                    x: menu.x
                    y: menu.y + menu.height + 16
                    width: menu.width
                }
            }
        }

        PullToRefresh {
            flickable: flick
            refreshing: screenController.refreshing
            onRefresh: screenController.refresh()
        }
    }

    // After the first frame: the page asks for its data once it is on view.
    Timer {
        interval: 0
        running: true
        onTriggered: screenController.start()
    }
}
