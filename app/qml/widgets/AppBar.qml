import QtQuick
import Zelora

// Title bar: surface background, on-surface text, title centred. `showBack` adds the back
// arrow, which closes the screen through the navigator unless `popOnBack` is false (the
// screen then handles `backClicked` itself).
AppTitleBar {
    id: bar
    property bool showBack: false
    property bool popOnBack: true
    signal backClicked()

    leading: IconButton {
        objectName: "appBarBack"
        visible: bar.showBack
        iconName: "arrow_back"
        iconColor: Theme.data.appBarForeground
        toolTip: "戻る"
        onClicked: {
            bar.backClicked()
            if (bar.popOnBack)
                Navigator.pop()
        }
    }
}
