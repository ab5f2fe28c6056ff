import QtQuick
import Zelora

// Page body on the surface colour, with the community background picture behind its content.
// Inside an item that declares `backdropBehind: true` (the wide home layout, which draws the
// picture across the whole window rather than only behind its 900 px column) the surface and
// the picture are left out, so the picture is neither drawn twice nor cut off at the column's
// edges.
Item {
    id: background
    default property alias content: body.data

    readonly property bool pictureBehind: {
        for (let p = background.parent; p; p = p.parent)
            if (p.backdropBehind === true)
                return true
        return false
    }

    // The surface with the picture on it, drawn once into a layer of the page's size: under a
    // scrolling list a software renderer then copies it each frame, instead of scaling the
    // picture and blending it over the surface again (most of such a frame's time).
    Item {
        objectName: "screenBackdrop"
        anchors.fill: parent
        visible: !background.pictureBehind
        layer.enabled: visible
        Rectangle {
            anchors.fill: parent
            color: Theme.colors.surface
        }
        Image {
            objectName: "screenBackgroundPicture"
            anchors.fill: parent
            source: background.pictureBehind ? "" : AppPaths.picture("images/profile_background.png")
            fillMode: Image.PreserveAspectCrop
            opacity: Theme.dark ? 0.24 : 0.18
            asynchronous: true
            cache: true
        }
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
