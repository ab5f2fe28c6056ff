import QtQuick
import QtQuick.Controls.Basic
import Zelora

// Circular progress indicator in the primary colour: a rotating three-quarter arc.
BusyIndicator {
    id: control
    property color color: Theme.colors.primary
    property real lineWidth: Math.max(2, Math.round(width / 10))
    implicitWidth: 40
    implicitHeight: 40
    padding: 0

    contentItem: Item {
        implicitWidth: 40
        implicitHeight: 40
        visible: control.running
        Canvas {
            anchors.fill: parent
            renderStrategy: Canvas.Cooperative
            property color stroke: control.color
            onStrokeChanged: requestPaint()
            onWidthChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const r = Math.min(width, height) / 2 - control.lineWidth
                if (r <= 0)
                    return
                ctx.lineWidth = control.lineWidth
                ctx.lineCap = "round"
                ctx.strokeStyle = stroke
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
                ctx.stroke()
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: control.running && control.visible
            }
        }
    }
}
