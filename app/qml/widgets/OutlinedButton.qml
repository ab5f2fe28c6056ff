import QtQuick
import Zelora

// Outlined button: no fill, a 1 px outline.
ButtonBase {
    property bool danger: false
    contentColor: danger ? Theme.colors.error : Theme.colors.primary
    outlineColor: danger ? Theme.colors.error : Theme.colors.outline
}
