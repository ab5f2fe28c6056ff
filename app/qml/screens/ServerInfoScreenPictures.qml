import QtQuick
import Zelora

// The four picture buttons: two per row from 600 pixels of width, else one.
Grid {
    id: grid
    required property ServerInfoScreenController controller
    columns: width >= 600 ? 2 : 1
    columnSpacing: 8
    rowSpacing: 8
    readonly property real cell: (width - (columns - 1) * columnSpacing) / columns

    ServerInfoScreenPicture {
        objectName: "pictureButton0"
        width: grid.cell
        source: grid.controller.pictureButtons[0].picture
        label: grid.controller.pictureButtons[0].label
        onClicked: grid.controller.openPictureButton(0)
    }
    ServerInfoScreenPicture {
        objectName: "pictureButton1"
        width: grid.cell
        source: grid.controller.pictureButtons[1].picture
        label: grid.controller.pictureButtons[1].label
        onClicked: grid.controller.openPictureButton(1)
    }
    ServerInfoScreenPicture {
        objectName: "pictureButton2"
        width: grid.cell
        source: grid.controller.pictureButtons[2].picture
        label: grid.controller.pictureButtons[2].label
        onClicked: grid.controller.openPictureButton(2)
    }
    ServerInfoScreenPicture {
        objectName: "pictureButton3"
        width: grid.cell
        source: grid.controller.pictureButtons[3].picture
        label: grid.controller.pictureButtons[3].label
        onClicked: grid.controller.openPictureButton(3)
    }
}
