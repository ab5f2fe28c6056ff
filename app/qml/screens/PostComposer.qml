import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zelora

// The new-post form in the dialog frame: the text (up to 1000 characters, four lines on view
// then scrolling), up to four pictures as thumbnails with a remove button each, the add button,
// the repost notice and "投稿する". Pictures also come from files dropped on the form and from
// Ctrl+V. Ctrl+Enter posts; Escape or "キャンセル" closes without posting, except while posting;
// a press outside closes it only while nothing has been typed or chosen.
Item {
    id: form
    implicitHeight: content.implicitHeight

    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1

    PostComposerController { id: controller }
    // While the post is being sent the dialog stays: its answer reloads the feed.
    readonly property bool holdOpen: controller.submitting
    // Something typed or chosen: a stray press outside does not throw it away.
    readonly property bool modified: text.text.length > 0 || controller.images.length > 0

    function post() {
        if (!controller.submitting)
            controller.submit(text.text)
    }
    Timer {
        id: focusLater
        interval: 0
        onTriggered: text.area.forceActiveFocus()
    }
    // Enter where no control takes it does nothing: posting is a deliberate Ctrl+Enter.
    function acceptDefault() {}

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        onActivated: form.post()
    }
    // While the text field has the keyboard it asks through its paste handler instead.
    Shortcut {
        sequences: ["Ctrl+V", "Shift+Ins"]
        onActivated: controller.pasteImage()
    }

    ColumnLayout {
        id: content
        width: form.width
        spacing: 16

        AppText {
            Layout.fillWidth: true
            plainText: "新しい投稿"
            color: Theme.colors.onSurface
            font.pixelSize: 18
            font.bold: true
        }

        AppTextArea {
            id: text
            objectName: "composerText"
            Layout.fillWidth: true
            placeholderText: "写真の説明やコメントを入力"
            accessibleName: "写真の説明やコメントを入力"
            maxLines: 4
            maximumLength: 1000
            pasteHandler: function() { return controller.pasteImage() }
            onSubmitted: form.post()
            // After the dialog frame has opened and taken the keyboard itself.
            Component.onCompleted: focusLater.start()
        }

        Flow {
            id: pictures
            objectName: "composerPictures"
            Layout.fillWidth: true
            spacing: 8
            enabled: !controller.submitting

            Repeater {
                model: controller.imageSources
                delegate: PostComposerThumbnail {}
                onItemAdded: function(index, item) {
                    item.decodeSize = Math.round(64 * form.pixelRatio)
                    item.removeClicked.connect(controller.removeImage)
                }
            }

            Rectangle {
                width: 64
                height: 64
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Theme.colors.outline
                Text {
                    anchors.centerIn: parent
                    text: "add_photo_alternate"
                    font.family: "Material Icons Outlined"
                    font.pixelSize: 28
                    color: pictures.enabled ? Theme.colors.primary
                                            : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.38)
                }
                ClickableArea {
                    objectName: "composerAddPicture"
                    radius: 8
                    toolTip: "写真を追加（最大4枚）"
                    onClicked: controller.pickImage()
                }
            }
        }

        AppText {
            objectName: "composerNotice"
            Layout.fillWidth: true
            plainText: "投稿した写真とメッセージは、ZLRサーバーのX（旧Twitter）やInstagramに投稿される場合があります。個人情報が含まれていないことを確認した上で、投稿してください。"
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: 11
            lineHeight: 1.3
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            TextButton {
                objectName: "composerCancel"
                text: "キャンセル"
                enabled: !controller.submitting
                onClicked: Dialogs.answerCurrent(false)
            }
            FilledButton {
                objectName: "composerSubmit"
                text: "投稿する"
                busy: controller.submitting
                enabled: !controller.submitting
                onClicked: form.post()
            }
        }
    }

    // Files dragged onto the form: the pictures among them are added.
    DropArea {
        objectName: "composerDrop"
        anchors.fill: parent
        onEntered: function(drag) { drag.accepted = drag.hasUrls && !controller.submitting }
        onDropped: function(drop) {
            controller.addImages(drop.urls)
            drop.acceptProposedAction()
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -8
            visible: parent.containsDrag
            radius: 16
            color: "transparent"
            border.width: 2
            border.color: Theme.colors.primary
        }
    }
}
