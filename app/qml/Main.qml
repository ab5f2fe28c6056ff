import QtQuick
import QtQuick.Layouts
import Zelora

// The window's root: the start page while start-up runs, then the ban notice or the shell.
// The first frame needs only the start page, drawn with Qt Quick alone; everything that uses
// the controls (the ban notice, the shell, the hosts of pushed screens and dialogs) is loaded
// by address, so that neither those views nor the control styles are read before it.
Rectangle {
    id: root
    color: Theme.colors.surface

    Loader {
        anchors.fill: parent
        active: AppStart.phase === AppStart.Starting
        sourceComponent: startPage
    }

    Loader {
        anchors.fill: parent
        source: AppStart.phase === AppStart.Banned ? "screens/warning/BanWarningApp.qml"
              : AppStart.phase === AppStart.Running ? "screens/HomeScreen.qml" : ""
    }

    // Shown while start-up runs.
    Component {
        id: startPage
        Item {
            AppTitleBar {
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
                            source: AppPaths.picture("icon.png")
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

    // Made right after the first frame is on screen, before start-up runs, so they are there
    // for the first screen or dialog anything asks for.
    Loader {
        anchors.fill: parent
        focus: true
        active: AppStart.firstFrameShown
        source: "widgets/NavigatorHost.qml"
    }
    Loader {
        anchors.fill: parent
        z: 900
        active: AppStart.firstFrameShown
        source: "widgets/DialogHost.qml"
    }
    Loader {
        active: AppStart.firstFrameShown
        source: "widgets/FileSelectorHost.qml"
    }
    // The message bar lies in the pop-up layer, which needs Qt Quick Controls: after the first
    // frame too. A message given before then shows once it is made.
    Loader {
        anchors.fill: parent
        z: 1000
        active: AppStart.firstFrameShown
        source: "widgets/SnackBarHost.qml"
    }
    KeyboardDismissal { target: root }
}
