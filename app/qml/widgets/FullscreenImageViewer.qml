import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Full-window picture viewer: black page, one swipeable page per picture starting at
// `initialIndex`, each fitted to the window; wheel or pinch zooms, drag pans, double-click
// toggles zoom. The arrow keys turn the pages; the white cross (or Escape) closes it.
Rectangle {
    id: viewer
    property var imageUrls: []
    property int initialIndex: 0
    // The named image cache the pictures were shown from, so they are not fetched again.
    property string cache

    color: "black"
    focus: true

    FullscreenImageViewerController {
        id: controller
        imageUrls: viewer.imageUrls
        initialIndex: viewer.initialIndex
        cache: viewer.cache
    }

    ListView {
        id: pages
        objectName: "imagePages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: controller.sources
        currentIndex: controller.startIndex
        Component.onCompleted: positionViewAtIndex(controller.startIndex, ListView.Beginning)

        delegate: Flickable {
            id: page
            required property string modelData
            readonly property bool zoomed: picture.scale > 1.01
            width: ListView.view.width
            height: ListView.view.height
            // A zoomed picture pans instead of turning the page.
            onZoomedChanged: if (ListView.isCurrentItem) ListView.view.interactive = !zoomed
            contentWidth: Math.max(width, picture.width * picture.scale)
            contentHeight: Math.max(height, picture.height * picture.scale)
            clip: true
            interactive: zoomed
            boundsBehavior: Flickable.StopAtBounds

            function zoomTo(factor, px, py) {
                const s = Math.max(1, Math.min(5, factor))
                const old = picture.scale
                picture.scale = s
                // Keep the point under the pointer where it was.
                contentX = Math.max(0, (contentX + px) * s / old - px)
                contentY = Math.max(0, (contentY + py) * s / old - py)
                returnToBounds()
            }

            Item {
                width: page.contentWidth
                height: page.contentHeight
                Image {
                    id: picture
                    anchors.centerIn: parent
                    width: page.width
                    height: page.height
                    source: page.modelData
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    smooth: true
                    mipmap: true
                    transformOrigin: Item.Center
                }
                AppBusyIndicator {
                    anchors.centerIn: parent
                    running: picture.status === Image.Loading
                    visible: running
                    color: "white"
                }
                Text {
                    anchors.centerIn: parent
                    visible: picture.status === Image.Error
                    text: "broken_image"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 64
                    color: "#80ffffff"
                }
            }

            property real pinchBase: 1
            PinchHandler {
                target: null
                onActiveChanged: if (active) page.pinchBase = picture.scale
                onActiveScaleChanged: page.zoomTo(page.pinchBase * activeScale, centroid.position.x, centroid.position.y)
            }

            WheelHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: function(event) {
                    page.zoomTo(picture.scale * (event.angleDelta.y > 0 ? 1.2 : 1 / 1.2), point.position.x, point.position.y)
                }
            }
            TapHandler {
                onDoubleTapped: function(eventPoint) {
                    page.zoomTo(page.zoomed ? 1 : 2.5, eventPoint.position.x, eventPoint.position.y)
                }
            }
        }
    }

    IconButton {
        objectName: "viewerClose"
        anchors { left: parent.left; top: parent.top; margins: 12 }
        iconName: "close"
        iconColor: "white"
        iconSize: 28
        toolTip: "閉じる"
        onClicked: Navigator.pop()
    }

    IconButton {
        objectName: "viewerPrevious"
        visible: pages.currentIndex > 0
        anchors { left: parent.left; verticalCenter: parent.verticalCenter; margins: 12 }
        iconName: "chevron_left"
        iconColor: "white"
        iconSize: 32
        onClicked: pages.decrementCurrentIndex()
    }
    IconButton {
        objectName: "viewerNext"
        visible: pages.currentIndex < pages.count - 1
        anchors { right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        iconName: "chevron_right"
        iconColor: "white"
        iconSize: 32
        onClicked: pages.incrementCurrentIndex()
    }

    Text {
        visible: pages.count > 1
        anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 16 }
        text: (pages.currentIndex + 1) + " / " + pages.count
        color: "white"
        font.family: Theme.data.fontFamily
        font.pixelSize: 14
    }

    Keys.onEscapePressed: Navigator.pop()
    Keys.onLeftPressed: pages.decrementCurrentIndex()
    Keys.onRightPressed: pages.incrementCurrentIndex()
}
