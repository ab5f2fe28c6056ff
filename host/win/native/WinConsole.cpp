#include "WinConsole.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <iostream>

namespace hostwin::native {

namespace {

bool realAttachToParent()
{
    return ::AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
}
bool realDebuggerPresent()
{
    return ::IsDebuggerPresent() != FALSE;
}
bool realCreateConsole()
{
    return ::AllocConsole() != FALSE;
}

bool realStreamConnected(std::FILE *stream)
{
    // A GUI program's standard streams start unconnected (descriptor -2) unless its parent
    // handed it a file or a pipe.
    const int fd = _fileno(stream);
    if (fd < 0)
        return false;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return handle != INVALID_HANDLE_VALUE && handle != nullptr;
}

bool realReopenOnConsole(std::FILE *stream)
{
    std::FILE *reopened = nullptr;
#ifdef _MSC_VER
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0)
        return false;
#else
    reopened = std::freopen("CONOUT$", "w", stream);
#endif
    return reopened != nullptr;
}

void realDuplicateStdoutOnto(int descriptor)
{
    _dup2(_fileno(stdout), descriptor);
}

void realResyncStreams()
{
    std::ios::sync_with_stdio();
}

void connectStreams(const ConsoleOps &ops, bool onlyUnconnected)
{
    std::FILE *const streams[] = {stdout, stderr};
    const int descriptors[] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        if (onlyUnconnected && ops.streamConnected(streams[i]))
            continue; // redirected by the parent: keep it
        if (!ops.reopenOnConsole(streams[i]))
            ops.duplicateStdoutOnto(descriptors[i]);
    }
    ops.resyncStreams();
}

} // namespace

const ConsoleOps &realConsoleOps()
{
    static const ConsoleOps ops{realAttachToParent,  realDebuggerPresent, realCreateConsole,
                                realStreamConnected, realReopenOnConsole, realDuplicateStdoutOnto,
                                realResyncStreams};
    return ops;
}

ConsoleOutcome attachConsole(const ConsoleOps &ops)
{
    if (ops.attachToParent()) {
        // Attaching alone does not connect a GUI program's C streams to the console, so
        // diagnostics would still vanish; connect the ones the parent did not redirect.
        connectStreams(ops, true);
        return ConsoleOutcome::Attached;
    }
    if (!ops.debuggerPresent() || !ops.createConsole())
        return ConsoleOutcome::None;
    connectStreams(ops, false);
    return ConsoleOutcome::Created;
}

const char *toString(ConsoleOutcome outcome)
{
    switch (outcome) {
    case ConsoleOutcome::None:
        return "none";
    case ConsoleOutcome::Attached:
        return "attached";
    case ConsoleOutcome::Created:
        return "created";
    }
    return "?";
}

} // namespace hostwin::native
