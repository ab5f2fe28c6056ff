import QtQuick

// The baseline: a bare ListView of plain rows, one row per entry of `heights`, with the
// spacing and margins of the view it stands beside.
Rectangle {
    id: page
    property var heights: []
    property real rowSpacing: 0
    property real listTopMargin: 0
    property real listBottomMargin: 0
    color: "#fdf8f6"

    ListView {
        objectName: "scroller"
        anchors.fill: parent
        clip: true
        model: page.heights
        spacing: page.rowSpacing
        topMargin: page.listTopMargin
        bottomMargin: page.listBottomMargin
        delegate: Rectangle {
            required property var modelData
            required property int index
            width: ListView.view.width
            height: modelData
            color: index % 2 ? "#f3edeb" : "#fbf4f2"
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "Row " + parent.index
                font.pixelSize: 16
                color: "#201a19"
            }
        }
    }
}
