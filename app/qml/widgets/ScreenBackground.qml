import QtQuick
import Zelora

// Page body with the community background picture behind its content.
Item {
    id: background
    default property alias content: body.data

    Image {
        anchors.fill: parent
        source: AppPaths.picture("images/profile_background.png")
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
