import QtQuick
import Zelora

// Filled tonal button: secondary container, for actions of middle emphasis.
ButtonBase {
    containerColor: Theme.colors.secondaryContainer
    contentColor: Theme.colors.onSecondaryContainer
}
