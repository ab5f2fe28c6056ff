import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The titles the player owns, by category, and the two chosen for the profile card: a click
// (or Enter or Space) on a title chooses it or takes it off; the chips show the choice in slot
// order. "保存" sends it. Pulling down (or F5) loads again.
Rectangle {
    id: page
    color: Theme.colors.surface

    TitlesScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "称号"
        showBack: true
        trailing: [
            TextButton {
                objectName: "titlesSave"
                text: "保存"
                enabled: controller.canSave
                busy: controller.saving
                onClicked: controller.save()
            }
        ]
    }

    ScreenBackground {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

        AppBusyIndicator {
            objectName: "titlesLoading"
            anchors.centerIn: parent
            running: !controller.loaded
            visible: running
        }

        EmptyState {
            objectName: "titlesEmpty"
            anchors.fill: parent
            visible: controller.showEmpty
            icon: "military_tech"
            message: "まだ称号を獲得していません。\nランキング上位やイベント参加で獲得できます。"
        }

        Flickable {
            id: flick
            objectName: "titlesScroll"
            anchors.fill: parent
            visible: controller.loaded
            contentWidth: width
            contentHeight: Math.max(height + 1, column.implicitHeight + 32)
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                visible: !controller.showEmpty
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 720)
                spacing: 8

                AppCard {
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    implicitHeight: chosenBox.implicitHeight + 32
                    ColumnLayout {
                        id: chosenBox
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        Text {
                            objectName: "titlesChosenHeading"
                            Layout.fillWidth: true
                            text: controller.chosenHeading
                            color: Theme.colors.onSurface
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 14
                            font.bold: true
                            wrapMode: Text.Wrap
                        }
                        Flow {
                            id: chips
                            Layout.fillWidth: true
                            spacing: 8
                            visible: controller.chips.length > 0
                            Repeater {
                                id: chipRepeater
                                model: controller.chips
                                delegate: AppChip {
                                    required property var modelData
                                    objectName: "titleChip"
                                    checkable: false
                                    text: modelData.label
                                    trailingIconName: "close"
                                    Accessible.name: modelData.label + " を外す"
                                }
                                onItemAdded: function(index, item) {
                                    const chip = item as AppChip
                                    const id = controller.chips[index].id
                                    chip.clicked.connect(function() {
                                        const hadFocus = chip.visualFocus
                                        controller.toggle(id)
                                        if (hadFocus)
                                            page.focusAfterRemoval()
                                    })
                                }
                            }
                        }
                    }
                }

                Repeater {
                    id: rowRepeater
                    model: controller.rows
                    delegate: TitlesScreenRow {
                        required property var modelData
                        Layout.fillWidth: true
                        entry: modelData
                    }
                    onItemAdded: function(index, item) {
                        const row = item as TitlesScreenRow
                        row.chosenIds = Qt.binding(function() { return controller.chosenIds })
                        row.toggled.connect(function(id) { controller.toggle(id) })
                    }
                }
            }
        }

        PullToRefresh {
            flickable: flick
            refreshing: controller.loading
            onRefresh: controller.refresh()
        }
    }

    // A chip taken off with the keyboard is gone: the focus goes to the next chip, else to the
    // first title, so Tab goes on from there.
    function focusAfterRemoval() {
        const next = chipRepeater.count > 0 ? chipRepeater.itemAt(0) : null
        if (next) {
            next.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        for (let i = 0; i < rowRepeater.count; ++i) {
            const row = rowRepeater.itemAt(i) as TitlesScreenRow
            if (row && !row.isHeading) {
                row.focusToggle()
                return
            }
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: controller.start()
    }
}
