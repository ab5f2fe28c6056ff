import QtQuick
import Zelora

// Page body with the community background picture behind its content. Inside an item that
// declares `backdropBehind: true` (the wide home layout, which draws the picture across the
// whole window rather than only behind its 900 px column) the picture is left out, so it is
// neither drawn twice nor cut off at the column's edges.
Item {
    id: background
    default property alias content: body.data

    readonly property bool pictureBehind: {
        for (let p = background.parent; p; p = p.parent)
            if (p.backdropBehind === true)
                return true
        return false
    }

    Image {
        objectName: "screenBackgroundPicture"
        anchors.fill: parent
        visible: !background.pictureBehind
        source: background.pictureBehind ? "" : AppPaths.picture("images/profile_background.png")
        fillMode: Image.PreserveAspectCrop
        opacity: Theme.dark ? 0.24 : 0.18
        asynchronous: true
        cache: true
    }
    Item {
        id: body
        anchors.fill: parent
    }
}
