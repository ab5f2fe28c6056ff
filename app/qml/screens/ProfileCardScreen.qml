import QtQuick
import QtQuick.Controls.Basic
import Zelora

// The user's own profile card; pulling down (or F5) loads it again.
Rectangle {
    id: page
    color: Theme.colors.surface

    ProfileCardScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "プロフィールカード"
        showBack: true
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            anchors.centerIn: parent
            running: !controller.hasCard
            visible: running
        }

        Flickable {
            id: flick
            objectName: "profileCardScroll"
            anchors.fill: parent
            visible: controller.hasCard
            contentWidth: width
            contentHeight: Math.max(height + 1, card.height + 48)
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            PlayerCardView {
                id: card
                x: 16
                y: 24
                width: flick.width - 32
                face: controller.face
            }
        }

        PullToRefresh {
            flickable: flick
            refreshing: controller.refreshing
            onRefresh: controller.refresh()
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
