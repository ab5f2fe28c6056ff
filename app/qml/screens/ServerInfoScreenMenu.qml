import QtQuick
import Zelora

// Six square tiles, at most 130 pixels wide and 8 apart.
Grid {
    id: grid
    required property ServerInfoScreenController controller
    readonly property int count: Math.max(1, Math.ceil((width + 8) / (130 + 8)))
    readonly property real tile: (width - (count - 1) * 8) / count
    columns: count
    spacing: 8

    ServerInfoScreenMenuTile {
        objectName: "menuTile0"
        width: grid.tile
        tile: grid.controller.menuTiles[0]
        onClicked: grid.controller.openTile(0)
    }
    ServerInfoScreenMenuTile {
        objectName: "menuTile1"
        width: grid.tile
        tile: grid.controller.menuTiles[1]
        onClicked: grid.controller.openTile(1)
    }
    ServerInfoScreenMenuTile {
        objectName: "menuTile2"
        width: grid.tile
        tile: grid.controller.menuTiles[2]
        onClicked: grid.controller.openTile(2)
    }
    ServerInfoScreenMenuTile {
        objectName: "menuTile3"
        width: grid.tile
        tile: grid.controller.menuTiles[3]
        onClicked: grid.controller.openTile(3)
    }
    ServerInfoScreenMenuTile {
        objectName: "menuTile4"
        width: grid.tile
        tile: grid.controller.menuTiles[4]
        onClicked: grid.controller.openTile(4)
    }
    ServerInfoScreenMenuTile {
        objectName: "menuTile5"
        width: grid.tile
        tile: grid.controller.menuTiles[5]
        onClicked: grid.controller.openTile(5)
    }
}
