import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// Sign-in methods, game accounts, Discord and devices of the signed-in account. Without an
// account record only a progress indicator shows; pulling the list down reloads the record.
Rectangle {
    id: page
    color: Theme.colors.surface

    AccountLinkScreenController { id: screenController }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "アカウント連携"
        showBack: true
    }

    Item {
        id: area
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            objectName: "accountProgress"
            anchors.centerIn: parent
            visible: !screenController.hasAccount
            running: visible
        }

        Flickable {
            id: flick
            objectName: "accountLinkList"
            anchors.fill: parent
            visible: screenController.hasAccount
            contentWidth: width
            contentHeight: column.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                // Centred at a readable width in wide windows.
                x: Math.max(0, (flick.width - width) / 2)
                y: 8
                width: Math.min(flick.width, 720)
                spacing: 0

                BrowserWaitPanel {
                    objectName: "browserWait"
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    visible: screenController.waitingForBrowser
                    note: "連携が終わると、この画面に自動で反映されます。"
                    onCancelled: screenController.cancelBrowserWait()
                }

                Repeater {
                    model: screenController.sections
                    delegate: AccountLinkScreenSection {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        objectName: "section_" + modelData.key
                        heading: modelData.heading
                        rows: modelData.rows
                        divided: index > 0
                    }
                    // A row's button goes to the controller with the row it belongs to.
                    onItemAdded: function(index, item) {
                        const added = item as AccountLinkScreenSection
                        added.activated.connect(function(row) { screenController.activate(row) })
                    }
                }
            }
        }

        PullToRefresh {
            flickable: flick
            visible: screenController.hasAccount
            refreshing: screenController.refreshing
            onRefresh: screenController.refresh()
        }
    }
}
