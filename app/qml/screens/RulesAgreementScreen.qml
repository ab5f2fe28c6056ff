import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The rules gate: the full rules, then the typed sentence that enables agreeing.
Rectangle {
    id: page
    color: Theme.colors.surface

    RulesAgreementScreenController { id: controller }

    AppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: "サーバールールへの同意"
    }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        spacing: 0

        // The rules fill the space above the sentence and scroll there.
        Flickable {
            id: flick
            objectName: "rulesScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: rules.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Loader {
                id: rules
                x: Math.max(16, (flick.width - width) / 2)
                y: 16
                width: Math.min(flick.width - 32, 900)
                sourceComponent: controller.rulesContent()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.colors.outlineVariant
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 16
            spacing: 12

            AppText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                plainText: "ルールに同意する場合は「ルールを遵守します」と入力してください"
                color: Theme.colors.onSurface
                font.family: Theme.data.fontFamily
                font.pointSize: 12
            }
            AppTextField {
                id: sentence
                objectName: "sentence"
                Layout.fillWidth: true
                placeholderText: "ルールを遵守します"
                onTextChanged: controller.text = sentence.text
                // Enter agrees once the sentence is right, as the button does.
                onAccepted: if (controller.confirmed) controller.agree()
                // Typing the sentence is the one thing to do here.
                Component.onCompleted: forceActiveFocus()
            }
            FilledButton {
                objectName: "agree"
                Layout.fillWidth: true
                text: "同意して進む"
                enabled: controller.confirmed
                onClicked: controller.agree()
            }
        }
    }
}
