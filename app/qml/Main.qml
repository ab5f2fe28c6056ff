import QtQuick
import QtQuick.Layouts
import Zelora

// The window's root: the start page while start-up runs, then the ban notice or the shell.
Rectangle {
    id: root
    color: Theme.colors.surface

    Loader {
        anchors.fill: parent
        sourceComponent: AppStart.phase === AppStart.Banned ? banned : AppStart.phase === AppStart.Running ? home : startPage
    }

    Component {
        id: banned
        BanWarningApp {}
    }

    Component {
        id: home
        HomeScreen {}
    }

    // Shown while start-up runs.
    Component {
        id: startPage
        Item {
            AppBar {
                id: bar
                anchors { left: parent.left; right: parent.right; top: parent.top }
                title: "ZLRサーバー"
            }

            ScreenBackground {
                anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }

                AppCard {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 420)
                    height: content.implicitHeight + 64

                    ColumnLayout {
                        id: content
                        anchors.centerIn: parent
                        width: parent.width - 48
                        spacing: 12

                        Image {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 96
                            Layout.preferredHeight: 96
                            source: AppPaths.asset("icon.png")
                            sourceSize.width: 192
                            sourceSize.height: 192
                            fillMode: Image.PreserveAspectFit
                            asynchronous: false
                        }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: "ZLRサーバー"
                            color: Theme.colors.onSurface
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 28
                            font.bold: true
                        }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: "Zeloraサーバー公式アプリ"
                            color: Theme.colors.onSurfaceVariant
                            font.family: Theme.data.fontFamily
                            font.pixelSize: 16
                        }
                    }
                }
            }
        }
    }

    NavigatorHost {}
    DialogHost {}
    SnackBarHost {}
    KeyboardDismissal { target: root }
}
