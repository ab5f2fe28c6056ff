#include "HostWin.h"

#include "native/WinCom.h"
#include "native/WinCommandLine.h"
#include "native/WinConsole.h"
#include "native/WinMessages.h"
#include "native/WinPlacement.h"
#include "native/WinTitleBar.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <QtGui/private/qfontdatabase_p.h>

#include <windows.h>

namespace hostwin {

namespace {

native::ComApartment &mainApartment()
{
    static native::ComApartment apartment;
    return apartment;
}

HWND handleOf(QWindow *window)
{
    return reinterpret_cast<HWND>(window->winId());
}

// Watches the messages of one top-level window. Every message is passed on to Qt as well.
class WindowMessageFilter final : public QAbstractNativeEventFilter
{
public:
    explicit WindowMessageFilter(QWindow *window)
        : _window(window)
    {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        // handle(), not winId(): the latter would create the native window again while it
        // is being torn down.
        if (eventType != "windows_generic_MSG" || _window.isNull() || _window->handle() == nullptr)
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        // Broadcasts reach every top-level window of the process: answer only for ours.
        if (msg->hwnd != handleOf(_window))
            return false;
        switch (native::classifyMessage(msg->message, msg->wParam, msg->lParam)) {
        case native::HostMessage::ThemeChanged:
            native::applyTitleBarTheme(msg->hwnd);
            break;
        case native::HostMessage::FontsChanged:
            reloadSystemFonts();
            break;
        case native::HostMessage::Other:
            break;
        }
        return false;
    }

private:
    static void reloadSystemFonts()
    {
        // Qt enumerates the installed fonts once and caches the result (and the fallback
        // lists built from it); it does not react to font installs itself. Invalidating
        // its font database drops those caches, keeps the application's own fonts
        // registered, and emits QGuiApplication::fontDatabaseChanged; the next text layout
        // sees the new system fonts. There is no public call for this in Qt 6.
        QFontDatabasePrivate::instance()->invalidate();
    }

    QPointer<QWindow> _window;
};

} // namespace

void startProcess()
{
    // Before anything logs: Qt decides once, on its first message, whether stderr has a
    // console; attaching first is what makes its output reach the terminal.
    native::attachConsole();
    mainApartment().enter();
}

void endProcess()
{
    mainApartment().leave();
}

QStringList arguments()
{
    QStringList list;
    for (const std::string &argument : native::processArguments())
        list.append(QString::fromStdString(argument));
    return list;
}

void placeWindow(QWindow *window)
{
    if (window == nullptr)
        return;
    // Qt places windows by their client area in its own device-independent pixels and
    // rounds; the host's placement is the outer frame in physical pixels, scaled by the
    // monitor nearest to the origin and truncated. Set it on the native window directly;
    // Qt picks the new geometry up from the resulting move and size messages.
    const native::WindowRect rect = native::physicalWindowRect();
    ::SetWindowPos(handleOf(window), nullptr, rect.x, rect.y, rect.width, rect.height,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void installWindowHooks(QWindow *window)
{
    if (window == nullptr || QCoreApplication::instance() == nullptr)
        return;
    native::applyTitleBarTheme(handleOf(window));
    auto *filter = new WindowMessageFilter(window);
    QCoreApplication::instance()->installNativeEventFilter(filter);
    // The filter lives as long as the window; the application may outlive it.
    QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(), [filter] {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(filter);
        delete filter;
    });
}

} // namespace hostwin
