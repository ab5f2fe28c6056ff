#pragma once

#include <cstdio>

namespace hostwin::native {

enum class ConsoleOutcome {
    None,     // no console: output goes nowhere (or wherever the streams were redirected)
    Attached, // the parent's console (started from a terminal)
    Created,  // a new console, only when a debugger is attached
};

// The Win32 and C runtime calls the console logic needs, so the decisions can be tested
// without touching the real console of the test process.
struct ConsoleOps
{
    bool (*attachToParent)();
    bool (*debuggerPresent)();
    bool (*createConsole)();
    bool (*streamConnected)(std::FILE *stream);  // the stream already reaches a file, pipe or console
    bool (*reopenOnConsole)(std::FILE *stream);  // reopen on "CONOUT$"
    void (*duplicateStdoutOnto)(int descriptor); // _dup2(_fileno(stdout), descriptor)
    void (*resyncStreams)();                     // std::ios::sync_with_stdio()
};

const ConsoleOps &realConsoleOps();

ConsoleOutcome attachConsole(const ConsoleOps &ops);
inline ConsoleOutcome attachConsole()
{
    return attachConsole(realConsoleOps());
}

const char *toString(ConsoleOutcome outcome);

} // namespace hostwin::native
