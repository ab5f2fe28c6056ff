import QtQuick
import QtQuick.Dialogs
import Zelora

// Shows the platform's open-file dialog for the file selector's open request and answers it.
Item {
    id: host

    FileDialog {
        id: dialog
        property int requestId: 0
        title: "ファイルを選択"
        fileMode: FileSelector.multiple ? FileDialog.OpenFiles : FileDialog.OpenFile
        nameFilters: FileSelector.nameFilters
        currentFolder: FileSelector.startFolder
        onAccepted: FileSelector.answer(dialog.requestId, dialog.selectedFiles)
        onRejected: FileSelector.answer(dialog.requestId, [])
    }

    Connections {
        target: FileSelector
        function onChanged() {
            const id = FileSelector.requestId
            if (id !== 0 && id !== dialog.requestId) {
                dialog.requestId = id
                dialog.open()
            } else if (id === 0 && dialog.visible) {
                dialog.requestId = 0
                dialog.close()
            }
        }
    }
}
