import QtQuick
import Zelora

// Filled button: primary container, corners of 24, padding 24 x 12. `danger` uses the error
// colours (irreversible actions). A filled button is a screen's main action: message bars
// keep clear of it.
ButtonBase {
    property bool danger: false
    containerColor: danger ? Theme.colors.error : Theme.colors.primary
    contentColor: danger ? Theme.colors.onError : Theme.colors.onPrimary
    MessageBarPlacement.keepClear: true
}
