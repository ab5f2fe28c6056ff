import QtQuick
import QtQuick.Layouts
import Zelora

// The three-page introduction: swipe or "次へ" between pages, "はじめる" on the last one.
Rectangle {
    id: page
    color: Theme.colors.surface

    OnboardingScreenController { id: controller }

    // The arrows turn the pages as a swipe does; Enter or Space presses the focused button.
    Keys.onLeftPressed: controller.currentIndex = controller.currentIndex - 1
    Keys.onRightPressed: controller.currentIndex = controller.currentIndex + 1

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        // The pages side by side; the strip slides to the current one.
        Item {
            id: viewport
            objectName: "pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Row {
                id: strip
                readonly property real restX: -controller.currentIndex * viewport.width
                x: restX + (drag.active ? drag.translation.x : 0)
                height: viewport.height
                Behavior on x {
                    enabled: !drag.active
                    NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
                }

                OnboardingScreenPage {
                    width: viewport.width
                    height: viewport.height
                    page: controller.pages[0]
                }
                OnboardingScreenPage {
                    width: viewport.width
                    height: viewport.height
                    page: controller.pages[1]
                }
                OnboardingScreenPage {
                    width: viewport.width
                    height: viewport.height
                    page: controller.pages[2]
                }
            }

            // A swipe of a fifth of the width, or a quick flick, turns the page.
            DragHandler {
                id: drag
                target: null
                xAxis.enabled: true
                yAxis.enabled: false
                onActiveChanged: {
                    if (active)
                        return
                    const dx = translation.x
                    const fast = Math.abs(centroid.velocity.x) > 600
                    if (dx < -viewport.width / 5 || (fast && dx < 0))
                        controller.currentIndex = controller.currentIndex + 1
                    else if (dx > viewport.width / 5 || (fast && dx > 0))
                        controller.currentIndex = controller.currentIndex - 1
                }
            }
        }

        // The other pages' dots in the outline colour: outline-variant reads at 1.6:1.
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Rectangle {
                objectName: "dot0"
                width: 8
                height: 8
                radius: 4
                color: controller.currentIndex === 0 ? Theme.colors.primary : Theme.colors.outline
            }
            Rectangle {
                objectName: "dot1"
                width: 8
                height: 8
                radius: 4
                color: controller.currentIndex === 1 ? Theme.colors.primary : Theme.colors.outline
            }
            Rectangle {
                objectName: "dot2"
                width: 8
                height: 8
                radius: 4
                color: controller.currentIndex === 2 ? Theme.colors.primary : Theme.colors.outline
            }
        }

        // Across the width of a phone-sized window, no wider than the page's text on a desktop.
        FilledButton {
            objectName: "next"
            Layout.fillWidth: true
            Layout.maximumWidth: 520
            Layout.alignment: Qt.AlignHCenter
            text: controller.buttonLabel
            onClicked: controller.advance()
            Component.onCompleted: forceActiveFocus()
        }
    }
}
