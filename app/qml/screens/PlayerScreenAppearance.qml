import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// Appearance: one chip per colour theme, and light, dark or following the system.
ColumnLayout {
    id: section
    required property PlayerScreenController controller
    spacing: 12

    Text {
        text: "テーマ"
        color: Theme.colors.onSurface
        font.family: Theme.data.fontFamily
        font.pixelSize: 16
        font.bold: true
    }
    Flow {
        objectName: "themeChips"
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: section.controller.themes
            delegate: AbstractButton {
                id: chip
                required property var modelData
                objectName: "theme_" + modelData.id
                checked: modelData.selected
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.name: modelData.label
                implicitHeight: 32
                leftPadding: 8
                rightPadding: 16
                implicitWidth: implicitContentWidth + leftPadding + rightPadding

                contentItem: Row {
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18
                        height: 18
                        radius: 9
                        color: chip.modelData.color
                        border.width: 1
                        border.color: Theme.colors.outlineVariant
                        Text {
                            anchors.centerIn: parent
                            visible: chip.checked
                            text: "check"
                            font.family: "Material Icons Outlined"
                            font.pixelSize: 14
                            color: "white"
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.label
                        color: chip.checked ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
                        font.family: Theme.data.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: chip.checked ? Theme.colors.secondaryContainer : "transparent"
                    border.width: chip.checked ? 0 : 1
                    border.color: Theme.colors.outline
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        color: Theme.colors.onSurface
                        opacity: chip.down ? 0.12 : chip.hovered ? 0.08 : 0
                    }
                    FocusRing {
                        shown: chip.visualFocus
                        shapeRadius: 8
                    }
                }
                ActivateOnEnter { target: chip }
            }
            onItemAdded: function(index, item) {
                const id = section.controller.themes[index].id
                const button = item as AbstractButton
                button.clicked.connect(function() { section.controller.selectTheme(id) })
            }
        }
    }

    Text {
        Layout.topMargin: 8
        text: "表示モード"
        color: Theme.colors.onSurface
        font.family: Theme.data.fontFamily
        font.pixelSize: 16
        font.bold: true
    }
    SegmentedButtons {
        objectName: "modeSelector"
        Layout.fillWidth: true
        labels: section.controller.modeLabels
        currentIndex: section.controller.modeIndex
        onActivated: function(index) { section.controller.selectMode(index) }
    }
}
