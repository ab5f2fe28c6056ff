import QtQuick
import Zelora

// Text button: label only, for the lowest emphasis (dialog actions, "more").
ButtonBase {
    property bool danger: false
    leftPadding: iconName.length > 0 ? 12 : 12
    rightPadding: iconName.length > 0 ? 16 : 12
    contentColor: danger ? Theme.colors.error : Theme.colors.primary
}
