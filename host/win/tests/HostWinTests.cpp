// Checks of the Windows host glue, run under Wine on Linux and natively on Windows.
// Usage: vellix_win_tests <group> [argument]   (groups listed in main below)

#include "Check.h"

#include "../native/WinCom.h"
#include "../native/WinCommandLine.h"
#include "../native/WinConsole.h"
#include "../native/WinMessages.h"
#include "../native/WinPlacement.h"
#include "../native/WinTitleBar.h"

#include <windows.h>

#include <objbase.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace hostwin::native;

namespace {

// Gives "(10,10 1280x720)" for the default rectangle. The placement probe prints this form and
// testDpiScales compares it literally, so changing the format means changing the rows there.
std::string rectText(const WindowRect &r)
{
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x"
           + std::to_string(r.height) + ")";
}

// Builds its own message for CHECK because check::text, which CHECK_EQ calls on a mismatch, has no
// overload for WindowRect.
void checkRect(const WindowRect &actual, const WindowRect &expected, const std::string &what)
{
    CHECK(actual == expected, what + ": got " + rectText(actual) + ", want " + rectText(expected));
}

// Grows the buffer until the path fits. A path that is cut off makes GetModuleFileNameW return the
// full buffer size, so only a smaller result is complete; it excludes the terminator and is the
// exact length to keep.
std::wstring selfPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Runs this program again with extra arguments and returns what it printed, or nothing when
// it could not be started or did not end in time.
std::optional<std::string> runSelf(const std::wstring &arguments, DWORD *exitCode, DWORD creationFlags = 0)
{
    // TRUE makes both pipe ends inheritable, as the child needs the write end. The read end is
    // then taken out of inheritance again, so that only this process holds it.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return std::nullopt;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // With this flag the child takes its three standard streams from the handles below: output and
    // errors share one pipe and arrive in one string, and there is no input.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION process{};
    // The path is quoted because it may contain spaces and the child parses it as its first
    // element. The arguments are appended untouched, so the caller's own quoting reaches the
    // child. The string must be writable, since CreateProcessW may modify the buffer it is given.
    std::wstring commandLine = L"\"" + selfPath() + L"\" " + arguments;
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, creationFlags,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(writeEnd);
    // The parent's write end is closed on both paths, because only the child should write. After a
    // failed start the read end is all that is left to release.
    if (!started) {
        ::CloseHandle(readEnd);
        return std::nullopt;
    }
    // Read while the child runs, until it has ended: not until the pipe closes, because a
    // process the child starts (Wine starts its desktop process with the first window) may
    // inherit the pipe and keep it open.
    std::string output;
    // Takes what is in the pipe now and returns. The peek comes first because ReadFile on an empty
    // pipe would block for as long as some process still holds the write end.
    const auto drain = [&] {
        char buffer[4096];
        DWORD available = 0;
        DWORD got = 0;
        while (::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0
               && ::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            output.append(buffer, got);
    };
    // A child normally ends within a second; on a loaded machine Wine may take far longer to
    // start one, so the limit only catches a child that hangs (the test's own time-out is 120 s).
    bool ended = false;
    // The 10 ms wait doubles as the polling interval, giving up to 9000 rounds. Draining in each
    // round also keeps a child that prints a lot from blocking on a full pipe and so never ending.
    for (int waited = 0; !ended && waited < 90000; waited += 10) {
        drain();
        ended = ::WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0;
    }
    // What the child wrote between the last drain and its end is still in the pipe, so one more
    // pass is needed after the wait has succeeded.
    drain();
    ::CloseHandle(readEnd);
    if (!ended)
        ::TerminateProcess(process.hProcess, 99);
    ::GetExitCodeProcess(process.hProcess, exitCode);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    // A child that had to be stopped counts as a failure as a whole: its partial output is
    // dropped, so callers need only test whether there is a result.
    if (!ended)
        return std::nullopt;
    return output;
}

// Two lowercase digits per byte, so "a b" becomes 612062. In this form text in any script crosses
// the pipe as plain ASCII, and a line break inside an argument could not be mistaken for the end
// of a line.
std::string hex(const std::string &bytes)
{
    std::string out;
    char buf[4];
    // The unsigned type matters: a negative char would be widened to an int and print as more than
    // two digits, which the buffer cannot hold.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// ---- command line ---------------------------------------------------------------------

struct ArgsRow
{
    const char *name;
    const wchar_t *commandLine;
    // Holds the elements after the program name, which the conversion is expected to drop.
    std::vector<std::string> expected;
};

// Checks the splitting of command lines against a table, then the UTF-8 conversion by itself, and
// last the whole path through a real child process, where Windows and not a literal supplies the
// command line.
void testArguments()
{
    const std::string invalid; // an element that does not convert
    // Backslashes are special only in front of a quote. Three and a quote give one backslash and a
    // literal quote; two and a quote give one backslash, and the quote ends the quoted part. In
    // "C:\dir\" at the end of the line no quote follows, so they stay as they are.
    const ArgsRow rows[] = {
        {"program only", L"vellix.exe", {}},
        {"empty command line", L"", {}},
        {"Japanese", L"vellix.exe 日本語 ゼロラ", {"日本語", "ゼロラ"}},
        {"quoted program path with spaces", L"\"C:\\Program Files\\Zelora\\vellix.exe\" --x", {"--x"}},
        {"quoted element keeps its spaces", L"vellix.exe \"a b\" c", {"a b", "c"}},
        {"quoted Japanese with a space", L"vellix.exe \"ゼロ ラ\"", {"ゼロ ラ"}},
        {"tab separates", L"vellix.exe a\tb", {"a", "b"}},
        {"backslashes before a letter stay", L"vellix.exe a\\\\b C:\\dir\\", {"a\\\\b", "C:\\dir\\"}},
        {"odd backslashes before a quote escape it", L"vellix.exe a\\\\\\\"b", {"a\\\"b"}},
        {"even backslashes before a quote halve", L"vellix.exe \"a\\\\\" b", {"a\\", "b"}},
        {"empty quoted element keeps its place", L"vellix.exe \"\" x", {"", "x"}},
        {"surrogate pair", L"vellix.exe \U0001F600", {"\xF0\x9F\x98\x80"}},
        {"unpaired high surrogate", L"vellix.exe a \xD800 b", {"a", invalid, "b"}},
        {"unpaired low surrogate inside text", L"vellix.exe x\xDC00y z", {invalid, "z"}},
        {"reversed pair", L"vellix.exe \xDE00\xD83D", {invalid}},
    };
    // An element that cannot be converted must keep its place: with a broken middle element the
    // row still expects three entries, so later arguments do not move to another index.
    for (const ArgsRow &row : rows)
        CHECK_EQ(argumentsFromCommandLine(row.commandLine), row.expected, row.name);

    CHECK_EQ(argumentsFromCommandLine(nullptr), std::vector<std::string>{}, "no command line");
    CHECK_EQ(toUtf8Strict(L"Zeloraサーバー"), std::string("Zeloraサーバー"), "strict conversion");
    // The lengths of 3 are given on both sides because a plain C string would end at the NUL,
    // after one character.
    CHECK_EQ(toUtf8Strict(std::wstring_view(L"a\0b", 3)), std::string("a\0b", 3), "embedded NUL converts");
    CHECK_EQ(toUtf8Strict(L""), std::string(), "empty text");

    // The real process command line, through a second copy of this program.
    DWORD exitCode = 0;
    // The arguments cover non-ASCII text, a quoted space, an empty element and leading
    // backslashes. "--echo-args" sends the child to echoArguments instead of a test group.
    const auto output = runSelf(L"--echo-args 日本語 \"a b\" \"\" \\\\srv\\x", &exitCode);
    CHECK(output.has_value(), "child started and ended");
    if (output) {
        // The lone line break in the middle stands for the empty argument, whose hex form has no
        // digits. Losing that argument would remove a line and fail the comparison.
        const std::string expected =
            hex("日本語") + "\n" + hex("a b") + "\n" + "\n" + hex("\\\\srv\\x") + "\n";
        CHECK_EQ(*output, expected, "arguments of a real process (hex, one per line)");
        CHECK_EQ(exitCode, 0ul, "child exit code");
    }
}

// The child's half of testArguments. It takes its arguments from processArguments and not from
// argv, so that the code under test does the reading and converting. It prints nothing else, since
// the parent compares the whole output.
int echoArguments()
{
    _setmode(_fileno(stdout), _O_BINARY); // the parent compares exact bytes
    // Skips our own "--echo-args".
    const std::vector<std::string> arguments = processArguments();
    for (size_t i = 1; i < arguments.size(); ++i)
        std::printf("%s\n", hex(arguments[i]).c_str());
    std::fflush(stdout);
    return 0;
}

// ---- console --------------------------------------------------------------------------

struct FakeConsole
{
    // These five flags are the answers the fake calls give. The rows in testConsole fill them by
    // position, so their order here matters.
    bool attach = false;
    bool debugger = false;
    bool create = false;
    bool connected = false;
    bool reopen = true;
    // Collects the calls in the order they are made. Each entry ends with a space except "resync",
    // which is expected to come last.
    std::string log;
};
// Kept at namespace scope so that the lambdas in fakeConsoleOps reach it without a capture.
// testConsole overwrites it for each row, which also empties the log.
FakeConsole fake;

// Whatever is not stdout is reported as "err", which is enough because the expected calls concern
// just the two output streams.
const char *streamName(std::FILE *stream)
{
    return stream == stdout ? "out" : "err";
}

// Returns one shared table of fake calls that write to the log and answer from the fake object.
// They read it when called, so a new row takes effect without building the table again. The
// lambdas are assigned by position and must follow the member order of ConsoleOps.
const ConsoleOps &fakeConsoleOps()
{
    static const ConsoleOps ops{
        [] {
            fake.log += "attach ";
            return fake.attach;
        },
        [] {
            fake.log += "debugger ";
            return fake.debugger;
        },
        [] {
            fake.log += "create ";
            return fake.create;
        },
        [](std::FILE *s) {
            fake.log += std::string("connected:") + streamName(s) + " ";
            return fake.connected;
        },
        [](std::FILE *s) {
            fake.log += std::string("reopen:") + streamName(s) + " ";
            return fake.reopen;
        },
        [](int fd) { fake.log += "dup:" + std::to_string(fd) + " "; },
        [] { fake.log += "resync"; },
    };
    return ops;
}

// One scenario: the given flags go into the fake, then the outcome and the log are compared. The
// calls must match exactly, including the trailing space where the sequence stops before "resync".
struct ConsoleRow
{
    const char *name;
    FakeConsole given;
    ConsoleOutcome outcome;
    const char *calls;
};

// Runs the decision logic against fakes first, where every branch can be forced, then the real
// calls in a child process, once without and once with a console in this process.
void testConsole()
{
    // The braces give attach, debugger, create, connected and reopen, then an empty log. With a
    // parent's console a stream is reopened only when it is not connected; with a new console both
    // are reopened without asking. A failed reopen is followed by a dup call with the stream's
    // descriptor, 1 for stdout and 2 for stderr.
    const ConsoleRow rows[] = {
        {"parent console, streams redirected by the parent",
         {true, false, false, true, true, {}},
         ConsoleOutcome::Attached,
         "attach connected:out connected:err resync"},
        {"parent console, streams unconnected (GUI program)",
         {true, false, false, false, true, {}},
         ConsoleOutcome::Attached,
         "attach connected:out reopen:out connected:err reopen:err resync"},
        {"parent console, reopening fails",
         {true, false, false, false, false, {}},
         ConsoleOutcome::Attached,
         "attach connected:out reopen:out dup:1 connected:err reopen:err dup:2 resync"},
        {"no parent console, no debugger",
         {false, false, true, false, true, {}},
         ConsoleOutcome::None,
         "attach debugger "},
        {"no parent console, debugger, console refused",
         {false, true, false, false, true, {}},
         ConsoleOutcome::None,
         "attach debugger create "},
        {"no parent console, debugger: new console",
         {false, true, true, true, true, {}},
         ConsoleOutcome::Created,
         "attach debugger create reopen:out reopen:err resync"},
        {"new console, reopening fails",
         {false, true, true, false, false, {}},
         ConsoleOutcome::Created,
         "attach debugger create reopen:out dup:1 reopen:err dup:2 resync"},
    };
    for (const ConsoleRow &row : rows) {
        fake = row.given;
        const ConsoleOutcome outcome = attachConsole(fakeConsoleOps());
        // The outcomes are compared by name so that a failure prints readable text; check::text
        // has no overload for the enumeration.
        CHECK_EQ(std::string(toString(outcome)), std::string(toString(row.outcome)), row.name);
        CHECK_EQ(fake.log, std::string(row.calls), std::string(row.name) + " (calls)");
    }

    // The real calls, in a child of this process. Without a console here and no debugger
    // watching, nothing is attached and the output the child was given still works.
    ::FreeConsole();
    DWORD exitCode = 0;
    // DETACHED_PROCESS starts the child without the parent's console, so the outcome it prints
    // depends on attachConsole alone and not on something inherited.
    auto output = runSelf(L"--console-probe", &exitCode, DETACHED_PROCESS);
    CHECK(output.has_value(), "console probe started and ended");
    if (output)
        CHECK_EQ(*output, std::string("outcome none\n"), "real attach without a parent console");
    CHECK_EQ(exitCode, 0ul, "console probe exit code");

    // With a console here (a terminal), the child attaches to it and keeps the output its
    // parent redirected (here: the pipe this test reads).
    CHECK(::AllocConsole(), "console for the parent");
    exitCode = 0;
    // The child is detached again, so the console it reports must be the one just allocated. That
    // allocation depends on the earlier FreeConsole, because a process can have only one console
    // at a time.
    output = runSelf(L"--console-probe", &exitCode, DETACHED_PROCESS);
    ::FreeConsole();
    CHECK(output.has_value(), "console probe started and ended");
    if (output)
        CHECK_EQ(*output, std::string("outcome attached\n"), "real attach to the parent's console");
    CHECK_EQ(exitCode, 0ul, "console probe exit code");
}

// The child's half of the real console checks. It prints only after attaching, so the line reaches
// the parent's pipe only if attaching left the redirected stdout in place. Binary mode keeps the
// line break a single byte for the exact comparison.
int consoleProbe()
{
    _setmode(_fileno(stdout), _O_BINARY);
    const ConsoleOutcome outcome = attachConsole();
    std::printf("outcome %s\n", toString(outcome));
    std::fflush(stdout);
    return 0;
}

// ---- COM ------------------------------------------------------------------------------

std::optional<APTTYPE> apartmentType()
{
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    // The query fails on a thread where COM is not initialised. testCom relies on the empty result
    // to see that an apartment is really gone.
    if (FAILED(::CoGetApartmentType(&type, &qualifier)))
        return std::nullopt;
    return type;
}

// COM reports the first single-threaded apartment of a process as the main one, with a type of its
// own, so both types count. An empty type gives false.
bool singleThreaded(std::optional<APTTYPE> type)
{
    return type && (*type == APTTYPE_STA || *type == APTTYPE_MAINSTA);
}

// Checks that entering and leaving stay balanced, nested on the main thread, and then that a
// thread with a different model is refused without losing its own. The scopes matter, because
// several checks depend on a destructor having run.
void testCom()
{
    {
        ComApartment outer;
        CHECK(outer.enter(), "main thread enters a single-threaded apartment");
        CHECK_EQ(outer.result(), static_cast<long>(S_OK), "first initialisation");
        CHECK(singleThreaded(apartmentType()), "apartment is single-threaded");
        {
            // COM counts initialisations per thread, and S_FALSE still adds one. The check after
            // this scope holds only if inner gives back its own and leaves the one that belongs to
            // outer.
            ComApartment inner;
            CHECK(inner.enter(), "entering again succeeds");
            CHECK_EQ(inner.result(), static_cast<long>(S_FALSE), "second initialisation");
        }
        CHECK(singleThreaded(apartmentType()), "inner leave keeps the outer apartment");
        outer.leave();
        outer.leave(); // a second leave must not unbalance anything
    }
    // By now outer has been left twice by hand and then destroyed, and the apartment has to be
    // gone.
    CHECK(!apartmentType().has_value(), "COM uninitialised after leaving");

    // The thread only fills in these three values. The checks wait until after the join because
    // the counters in check::record are plain integers without a lock.
    bool refused = false;
    long refusal = 0;
    bool keptOwn = false;
    // A thread cannot change its concurrency model while COM is initialised on it, so the conflict
    // is set up on a separate thread that starts out multi-threaded.
    std::thread other([&] {
        ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // A refused enter adds no initialisation, so the end of this scope must not take one
            // away. Otherwise it would undo the thread's own CoInitializeEx and the apartment
            // query after it would not find the thread's own apartment.
            ComApartment apartment;
            refused = !apartment.enter();
            refusal = apartment.result();
        }
        const auto type = apartmentType();
        keptOwn = type && *type == APTTYPE_MTA;
        ::CoUninitialize();
    });
    other.join();
    CHECK(refused, "a thread already multi-threaded refuses");
    CHECK_EQ(refusal, static_cast<long>(RPC_E_CHANGED_MODE), "refusal code");
    CHECK(keptOwn, "the refused thread keeps its own apartment");
}

// ---- placement ------------------------------------------------------------------------

void testPlacement()
{
    struct Row
    {
        unsigned dpi;
        WindowRect expected;
    };
    // At 168 dpi the factor is 1.75: 10 becomes 17.5 and is cut to 17, while 1280 and 720 give
    // 2240 and 1260 exactly. At 72 dpi the factor is 0.75, so 10 gives 7.5 and then 7. The last
    // row shows that 0 behaves like 96.
    const Row rows[] = {
        {96, {10, 10, 1280, 720}},   {120, {12, 12, 1600, 900}},  {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}}, {192, {20, 20, 2560, 1440}}, {240, {25, 25, 3200, 1800}},
        {72, {7, 7, 960, 540}},      {0, {10, 10, 1280, 720}},
    };
    for (const Row &row : rows)
        checkRect(scaleForDpi(kLogicalWindowRect, row.dpi), row.expected,
                  "scaled at " + std::to_string(row.dpi) + " dpi");
    // Truncation, not rounding: 15 * 1.75 = 26.25, 3 * 1.25 = 3.75.
    checkRect(scaleForDpi({15, 3, 1, 1}, 168), {26, 5, 1, 1}, "truncates at 175 %");
    checkRect(scaleForDpi({3, 3, 1, 1}, 120), {3, 3, 1, 1}, "truncates at 125 %");
    // Negative values are cut toward zero as well: -3 * 1.5 is -4.5 and gives -4, where rounding
    // down would give -5.
    checkRect(scaleForDpi({-10, -3, 100, 100}, 144), {-15, -4, 150, 150}, "left of the primary monitor");

    // The real value depends on the machine, so only a range is checked, from 75 % to 500 % of 96.
    // The placement check after it uses the same value and therefore holds at any scale.
    const unsigned dpi = dpiOfMonitorNearest(10, 10);
    CHECK(dpi >= 72 && dpi <= 480, "nearest monitor's DPI is plausible: " + std::to_string(dpi));
    checkRect(physicalWindowRect(), scaleForDpi(kLogicalWindowRect, dpi),
              "placement uses the nearest monitor's DPI");
    const unsigned farDpi = dpiOfMonitorNearest(-100000, -100000);
    CHECK(farDpi >= 72 && farDpi <= 480, "a point off every monitor still finds the nearest one");
}

// ---- title bar theme ------------------------------------------------------------------

constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A private stand-in for HKEY_CURRENT_USER, removed again at the end.
class ScratchUserRoot
{
public:
    // The process id in the path keeps test programs that run at the same time apart. The tree is
    // deleted first in case an earlier process with the same id left values behind. If the key
    // cannot be created, the root stays null.
    ScratchUserRoot()
    {
        _path = L"Software\\VellixHostWinTests\\" + std::to_wstring(::GetCurrentProcessId());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, _path.c_str());
        ::RegCreateKeyExW(HKEY_CURRENT_USER, _path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &_root,
                          nullptr);
    }
    // The handle is closed before its tree is deleted. The shared parent key goes last;
    // RegDeleteKeyW refuses a key that still has subkeys, so the parent survives while another run
    // is using it.
    ~ScratchUserRoot()
    {
        if (_root)
            ::RegCloseKey(_root);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, _path.c_str());
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VellixHostWinTests");
    }
    // The handle still belongs to this object and is closed with it. Callers must not close it,
    // and the object must outlive whatever reads through it.
    HKEY root() const { return _root; }

    // Replaces the Personalize key by one holding a single value (or none).
    bool set(DWORD type, const void *data, DWORD size, bool createKey = true)
    {
        ::RegDeleteTreeW(_root, L"Software");
        // The deletion has already happened, so returning here leaves the whole key missing. That
        // is a different case from a key without the value, which null data produces.
        if (!createKey)
            return true;
        HKEY key = nullptr;
        // Creates the levels in between as well, which is necessary because the tree below
        // "Software" has just been removed.
        if (::RegCreateKeyExW(_root, kPersonalize, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            return false;
        // Starts as success so that a call without data, which writes nothing, still reports true
        // once the key exists.
        LSTATUS status = ERROR_SUCCESS;
        if (data != nullptr)
            status =
                ::RegSetValueExW(key, L"AppsUseLightTheme", 0, type, static_cast<const BYTE *>(data), size);
        ::RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }

private:
    // Kept because the destructor deletes the tree by name, after the handle is closed.
    std::wstring _path;
    HKEY _root = nullptr;
};

struct DwmCall
{
    HWND window;
    DWORD attribute;
    // A copy of what the data pointer led to. The pointer refers to a local variable in
    // setImmersiveDarkMode and is no longer valid when the checks run.
    BOOL value;
    DWORD size;
};
// Global because the fake is passed as a plain function pointer and has no other way to reach the
// test. It has to be cleared before each call that is checked.
std::vector<DwmCall> dwmCalls;
DWORD dwmRefuses = 0; // attributes >= this number fail; 0 = accept all

// Stands in for the window manager. With dwmRefuses at 20 it rejects attribute 20 and accepts 19;
// at 1 it rejects both. The call is recorded before the answer is chosen, so refused attempts are
// counted too.
HRESULT WINAPI fakeDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size)
{
    dwmCalls.push_back({window, attribute, *static_cast<const BOOL *>(data), size});
    return dwmRefuses != 0 && attribute >= dwmRefuses ? E_INVALIDARG : S_OK;
}

// Takes each registry state through reading, decision and application, with a scratch key and a
// fake window manager, so neither the user's setting nor a real window is involved. The fallback
// between the two attribute numbers is checked after the table.
void testTheme()
{
    ScratchUserRoot scratch;
    CHECK(scratch.root() != nullptr, "scratch registry key");
    // Without the scratch key there is nothing to read from, and the failed check above has
    // already been recorded.
    if (!scratch.root())
        return;

    const DWORD zero = 0, one = 1, two = 2;
    // This and the two constants after it express zero in other registry types. The rows using
    // them expect no value, which shows that the type decides and not the content.
    const ULONGLONG qzero = 0;
    const BYTE binaryZero[4] = {0, 0, 0, 0};
    const wchar_t textZero[] = L"0";
    struct Row
    {
        const char *name;
        DWORD type;
        const void *data;
        DWORD size;
        bool createKey;
        // The empty value and the empty decision go together: wherever nothing could be read, no
        // choice may be made either.
        std::optional<DWORD> value;
        std::optional<bool> dark;
    };
    // The text "0" with its terminator takes 4 bytes on Windows, the same as a DWORD, and so do
    // the binary row and the big-endian row. Size alone could not tell them apart.
    const Row rows[] = {
        {"0: dark", REG_DWORD, &zero, sizeof zero, true, 0u, true},
        {"1: light", REG_DWORD, &one, sizeof one, true, 1u, false},
        {"2: not 0, so light", REG_DWORD, &two, sizeof two, true, 2u, false},
        {"value missing", REG_DWORD, nullptr, 0, true, std::nullopt, std::nullopt},
        {"key missing", REG_DWORD, nullptr, 0, false, std::nullopt, std::nullopt},
        {"text \"0\"", REG_SZ, textZero, sizeof textZero, true, std::nullopt, std::nullopt},
        {"64-bit number", REG_QWORD, &qzero, sizeof qzero, true, std::nullopt, std::nullopt},
        {"4 binary bytes", REG_BINARY, binaryZero, sizeof binaryZero, true, std::nullopt, std::nullopt},
        {"big-endian number", REG_DWORD_BIG_ENDIAN, &zero, sizeof zero, true, std::nullopt, std::nullopt},
    };
    // Not a real window. The number is only handed through to the fake, which records it so that
    // the test can see the right handle arrived.
    const HWND someWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    for (const Row &row : rows) {
        const std::string name = row.name;
        CHECK(scratch.set(row.type, row.data, row.size, row.createKey), name + ": registry set up");
        const std::optional<DWORD> value = readAppsUseLightTheme(scratch.root());
        // Optionals are compared with CHECK because check::text cannot print them. An empty one
        // equals only another empty one, so "nothing read" is not confused with 0.
        CHECK(value == row.value, name + ": value read");
        CHECK(darkTitleBarFor(value) == row.dark, name + ": decision");

        // Both globals are reset for each row. Calls recorded for the previous row would otherwise
        // be added to this row's count.
        dwmCalls.clear();
        dwmRefuses = 0;
        const TitleBarResult result =
            applyTitleBarTheme(someWindow, scratch.root(), fakeDwmSetWindowAttribute);
        if (!row.dark) {
            CHECK(result == TitleBarResult::Unchanged, name + ": title bar left alone");
            CHECK_EQ(dwmCalls.size(), size_t{0}, name + ": no window manager call");
        } else {
            CHECK(result == TitleBarResult::Applied, name + ": applied");
            CHECK_EQ(dwmCalls.size(), size_t{1}, name + ": one window manager call");
            // The check before this records a wrong count but does not stop the test, so the size
            // is tested again before the first element is used.
            if (dwmCalls.size() == 1) {
                CHECK(dwmCalls[0].window == someWindow, name + ": that window");
                CHECK_EQ(dwmCalls[0].attribute, DWORD{20}, name + ": attribute");
                CHECK_EQ(dwmCalls[0].value, BOOL{*row.dark ? TRUE : FALSE}, name + ": value");
                CHECK_EQ(dwmCalls[0].size, DWORD{sizeof(BOOL)}, name + ": size");
            }
        }
    }

    // Older Windows 10 builds know the attribute only as 19.
    scratch.set(REG_DWORD, &zero, sizeof zero);
    dwmCalls.clear();
    // Attribute 20 is now refused and 19 accepted, so success takes exactly two calls. The dark
    // setting had to be written again because the last row left a value that does not count as
    // readable.
    dwmRefuses = 20;
    CHECK(applyTitleBarTheme(someWindow, scratch.root(), fakeDwmSetWindowAttribute)
              == TitleBarResult::Applied,
          "fallback applied");
    CHECK_EQ(dwmCalls.size(), size_t{2}, "fallback: two calls");
    if (dwmCalls.size() == 2) {
        CHECK_EQ(dwmCalls[1].attribute, DWORD{19}, "fallback attribute");
        CHECK_EQ(dwmCalls[1].value, BOOL{TRUE}, "fallback value");
    }
    dwmCalls.clear();
    // Both numbers are at or above 1, so both calls fail. The dark setting from the fallback check
    // is still in place, which is why the result is Refused and not Unchanged.
    dwmRefuses = 1;
    CHECK(applyTitleBarTheme(someWindow, scratch.root(), fakeDwmSetWindowAttribute)
              == TitleBarResult::Refused,
          "both attributes refused");
    CHECK_EQ(dwmCalls.size(), size_t{2}, "refused: two calls, no more");
    dwmRefuses = 0;
}

// ---- messages -------------------------------------------------------------------------

void testMessages()
{
    // WM_SETTINGCHANGE carries a pointer to the name of the setting in lParam. These arrays stay
    // alive for the whole function, so the pointers in the rows remain valid.
    const wchar_t colourSet[] = L"ImmersiveColorSet";
    const wchar_t policy[] = L"Policy";
    struct Row
    {
        const char *name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        HostMessage expected;
    };
    // The same message means different things depending on the name it carries: only
    // "ImmersiveColorSet" is a theme change. The row with an lParam of 0 has no name at all, so
    // the pointer has to be tested before it is read.
    const Row rows[] = {
        {"colourisation change", WM_DWMCOLORIZATIONCOLORCHANGED, 0xff336699, TRUE, HostMessage::ThemeChanged},
        {"colour mode setting", WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(colourSet),
         HostMessage::ThemeChanged},
        {"other setting", WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(policy), HostMessage::Other},
        {"setting without a name", WM_SETTINGCHANGE, SPI_SETWORKAREA, 0, HostMessage::Other},
        {"font change", WM_FONTCHANGE, 0, 0, HostMessage::FontsChanged},
        {"theme of the visual styles", WM_THEMECHANGED, 0, 0, HostMessage::Other},
        {"paint", WM_PAINT, 0, 0, HostMessage::Other},
    };
    for (const Row &row : rows)
        CHECK(classifyMessage(row.message, row.wParam, row.lParam) == row.expected, row.name);
}

// ---- a real window --------------------------------------------------------------------

struct WindowState
{
    // The window reaches this struct through its user data, so an instance must live until its
    // window is destroyed. The key is borrowed from a ScratchUserRoot.
    HKEY userRoot = nullptr;
    int themeApplied = 0;
    // Starts at -1, which is none of the TitleBarResult values 0 to 2, so "no theme applied yet"
    // can be told from a result.
    int lastResult = -1;
    int fontChanges = 0;
};

// Connects classifyMessage to applyTitleBarTheme as a host window would, and counts what happened
// so that testWindow can check it. Messages that mean nothing to the host go on to DefWindowProcW.
LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_GETMINMAXINFO) {
        // Wine's display-less screen is 1024x768, and windows are clamped to the screen;
        // the check is about the size we ask for, so lift the clamp.
        auto *limits = reinterpret_cast<MINMAXINFO *>(lParam);
        limits->ptMaxTrackSize = POINT{16384, 16384};
        return 0;
    }
    // The first message that carries the last argument of CreateWindowExW, which is the state
    // pointer. After storing it the code goes on to DefWindowProcW, because returning 0 here would
    // cancel the creation.
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *state = reinterpret_cast<WindowState *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE find no state yet and get the default handling.
    if (state != nullptr) {
        switch (classifyMessage(message, wParam, lParam)) {
        case HostMessage::ThemeChanged:
            // No function is passed, so this uses the real window manager call, on the scratch
            // setting and not the user's.
            state->lastResult = static_cast<int>(applyTitleBarTheme(window, state->userRoot));
            ++state->themeApplied;
            return 0;
        case HostMessage::FontsChanged:
            ++state->fontChanges;
            return 0;
        case HostMessage::Other:
            break;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

constexpr wchar_t kTestClass[] = L"VellixHostWinTestWindow";

// Asks for the scaled rectangle as it is, as the outer frame, and without WS_VISIBLE, so the
// window never shows up. The class must be registered first. The caller destroys the window and
// keeps the state alive until then; the result is null on failure.
HWND createTestWindow(WindowState *state)
{
    const WindowRect rect = physicalWindowRect();
    return ::CreateWindowExW(0, kTestClass, L"Zeloraサーバー", WS_OVERLAPPEDWINDOW, rect.x, rect.y,
                             rect.width, rect.height, nullptr, nullptr, ::GetModuleHandleW(nullptr), state);
}

// A second registration of the same name fails while the first is in place, so this returns false
// if called twice. testWindow unregisters the class at its end, and the placement probe runs in a
// process of its own.
bool registerTestClassOnce()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = testWindowProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kTestClass;
    return ::RegisterClassExW(&windowClass) != 0;
}

// What the process holds at one moment. Under Wine two of the numbers come from substitutes, so
// they are only meaningful when compared with another count taken the same way.
struct ResourceCounts
{
    DWORD user = 0;
    DWORD gdi = 0;
    DWORD handles = 0;
    friend bool operator==(const ResourceCounts &, const ResourceCounts &) = default;
};

// The LPARAM carries the address of the counter. Returning TRUE keeps the enumeration going; FALSE
// would stop it after the first window.
BOOL CALLBACK countWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<DWORD *>(count);
    return TRUE;
}

// Asks Windows for the three counts and replaces those that come back as 0 or fail. testWindow
// calls it before and after its loop and compares the two results.
ResourceCounts resourceCounts()
{
    ResourceCounts counts;
    counts.user = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    counts.gdi = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    if (counts.user == 0) {
        // Wine does not count USER objects; the windows still alive on this thread will do.
        ::EnumThreadWindows(::GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&counts.user));
    }
    if (!::GetProcessHandleCount(::GetCurrentProcess(), &counts.handles) || counts.handles == 0) {
        // Nor kernel handles. It hands out the lowest free handle value (in steps of 4), so the
        // value a new handle gets rises when handles leak. A handle Wine's own threads hold for
        // a moment can raise it once; the lowest of a few probes leaves that out.
        counts.handles = ~DWORD(0);
        for (int probeRound = 0; probeRound < 5; ++probeRound) {
            HANDLE probe = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
            // A handle with the value 416 gives 104. The parentheses around std::min keep a min
            // macro from windows.h from being expanded here.
            counts.handles =
                (std::min)(counts.handles, static_cast<DWORD>(reinterpret_cast<uintptr_t>(probe)) / 4);
            ::CloseHandle(probe);
            ::Sleep(2);
        }
    }
    return counts;
}

// Goes through the life of a real window: created at the scaled place, themed, sent the messages
// that matter, and destroyed. It then repeats this 50 times to see whether the process keeps more
// objects than before.
void testWindow()
{
    ScratchUserRoot scratch;
    const DWORD zero = 0;
    CHECK(scratch.set(REG_DWORD, &zero, sizeof zero), "dark setting for the window");

    CHECK(registerTestClassOnce(), "window class registered");

    // Declared before the window and alive until the function ends, because the window procedure
    // writes to it through a pointer.
    WindowState state;
    state.userRoot = scratch.root();
    HWND window = createTestWindow(&state);
    CHECK(window != nullptr, "window created");
    if (window != nullptr) {
        RECT frame{};
        ::GetWindowRect(window, &frame);
        // GetWindowRect returns edges and not a size, so width and height are differences: a left
        // of 10 and a right of 1290 give 1280.
        checkRect({frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top},
                  physicalWindowRect(), "window created at the scaled place");

        // This call goes straight to the function and not through a message, so themeApplied is
        // still 0 and the next check can expect exactly 1.
        CHECK(applyTitleBarTheme(window, scratch.root()) == TitleBarResult::Applied,
              "title bar theme accepted by the window manager");

        ::SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0xff000000, TRUE);
        CHECK_EQ(state.themeApplied, 1, "colourisation change re-applies the theme");
        CHECK_EQ(state.lastResult, static_cast<int>(TitleBarResult::Applied), "re-applied");
        ::SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
        CHECK_EQ(state.themeApplied, 2, "colour mode change re-applies the theme");
        ::SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
        CHECK_EQ(state.themeApplied, 2, "other settings leave it");
        ::SendMessageW(window, WM_FONTCHANGE, 0, 0);
        CHECK_EQ(state.fontChanges, 1, "font change seen");

        // The setting disappears: the next change leaves the title bar as it is.
        scratch.set(REG_DWORD, nullptr, 0);
        ::SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0xff000000, TRUE);
        // The message still leads to an attempt, but the key now has no value, so the result
        // changes from Applied to Unchanged.
        CHECK_EQ(state.lastResult, static_cast<int>(TitleBarResult::Unchanged), "unreadable setting");
        CHECK(::DestroyWindow(window), "window destroyed");
    }

    // Creating, theming and destroying windows must not leave anything behind.
    scratch.set(REG_DWORD, &zero, sizeof zero);
    // Whatever the system sets up once for the first windows is then already part of the first
    // count, and does not look like a leak of the loop.
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        WindowState s{scratch.root()};
        if (HWND w = createTestWindow(&s)) {
            applyTitleBarTheme(w, scratch.root());
            ::DestroyWindow(w);
        }
    }
    const ResourceCounts before = resourceCounts();
    int created = 0;
    for (int i = 0; i < 50; ++i) {
        // Each window gets its own state, declared before it in the same scope. DestroyWindow
        // sends its last messages to the window procedure before it returns, and these still look
        // up the pointer.
        WindowState s{scratch.root()};
        HWND w = createTestWindow(&s);
        // A failed creation only skips the round. The check of the total after the loop reports
        // it, since fewer than 50 windows are then counted.
        if (w == nullptr)
            continue;
        ++created;
        applyTitleBarTheme(w, scratch.root());
        ::SendMessageW(w, WM_DWMCOLORIZATIONCOLORCHANGED, 0, TRUE);
        ::DestroyWindow(w);
        CHECK(!::IsWindow(w), "window gone");
    }
    MSG msg;
    // Messages still queued are handled before the second count, so that work left waiting is not
    // counted as a leak.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    const ResourceCounts after = resourceCounts();
    std::printf("resources before/after 50 windows: USER %lu/%lu, GDI %lu/%lu, handles %lu/%lu\n",
                before.user, after.user, before.gdi, after.gdi, before.handles, after.handles);
    CHECK_EQ(created, 50, "windows created in the loop");
    CHECK_EQ(after.user, before.user, "no USER objects left behind");
    CHECK_EQ(after.gdi, before.gdi, "no GDI objects left behind");
    // A handle per window would show as 50 or more; Wine may open one or two of its own for
    // good on the way (a cache, a thread), which is not ours.
    CHECK(after.handles <= before.handles + 2, "no kernel handles left behind per window");
    // Windows refuses to unregister a class while one of its windows exists, which makes this a
    // second test that none was left.
    CHECK(::UnregisterClassW(kTestClass, ::GetModuleHandleW(nullptr)), "class unregisters: no window left");
}

// ---- resources of the executable ------------------------------------------------------

std::wstring widen(const char *text)
{
    // With a length of -1 the count includes the terminator, so "abc" gives 4 and the string gets
    // 3 characters. A count of 0 means failure and 1 means empty text; both give an empty string
    // and skip the second call.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    return out;
}

// Reads the icon and version details out of another executable without running it. A failure to
// open it or to find the version block ends the test early, because the later steps would have
// nothing to read.
void testResources(const char *executable)
{
    const std::wstring path = widen(executable);
    // These flags map the file as data: its code does not run and the libraries it depends on are
    // not loaded, so it can be checked where those are missing.
    HMODULE module =
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
    CHECK(module != nullptr, "executable opens as a resource module");
    if (module == nullptr)
        return;
    for (int size : {16, 32, 48, 256}) {
        // Loaded without LR_SHARED, so each icon belongs to this test and has to be destroyed.
        // That happens before the module is released.
        HICON icon =
            static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0));
        CHECK(icon != nullptr, "icon 101 loads at " + std::to_string(size) + " px");
        if (icon != nullptr)
            ::DestroyIcon(icon);
    }
    ::FreeLibrary(module);

    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    CHECK(size > 0, "version block present");
    if (size == 0)
        return;
    std::vector<BYTE> block(size);
    CHECK(::GetFileVersionInfoW(path.c_str(), 0, size, block.data()), "version block reads");
    // VerQueryValueW does not copy; it sets this to an address inside the block. The block
    // therefore has to stay alive and unchanged while the fields are read.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize) && fixed) {
        // Each field packs two 16-bit parts, the higher one in the upper half. (5 << 16) | 26 is
        // 0x0005001A and reads as 5.26, so the two fields together say 2.0.5.26.
        CHECK_EQ(fixed->dwFileVersionMS, DWORD{(2u << 16) | 0u}, "file version 2.0");
        CHECK_EQ(fixed->dwFileVersionLS, DWORD{(5u << 16) | 26u}, "file version .5.26");
        CHECK_EQ(fixed->dwProductVersionMS, DWORD{(2u << 16) | 0u}, "product version 2.0");
        CHECK_EQ(fixed->dwProductVersionLS, DWORD{(5u << 16) | 26u}, "product version .5.26");
    } else {
        CHECK(false, "fixed version information");
    }
    wchar_t *value = nullptr;
    UINT length = 0;
    // The path names one particular language and character set block, so a description stored
    // under another one is not found. As before, the result points into the block.
    const bool found = ::VerQueryValueW(block.data(), L"\\StringFileInfo\\041104b0\\FileDescription",
                                        reinterpret_cast<void **>(&value), &length)
                       && value != nullptr;
    CHECK(found, "file description present");
    if (found)
        CHECK_EQ(toUtf8Strict(value), std::string("Zeloraサーバー"), "file description as Windows reads it");
}

// ---- placement at other scales (Wine only) --------------------------------------------

bool runningUnderWine()
{
    // This looks up a library that is already loaded and adds no reference, so there is nothing to
    // release.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and the one in Windows does not, so finding the name is
    // enough and it need not be called.
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine takes the display's DPI from this value when a process starts; Windows would not (and
// it is the user's setting there), so this runs under Wine only.
class WineDpiSetting
{
public:
    // Remembers whether the value existed as well as what it was, since a missing value and a
    // stored number have to be restored differently.
    WineDpiSetting()
    {
        DWORD value = 0;
        DWORD size = sizeof(value);
        _had = ::RegGetValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &value, &size)
               == ERROR_SUCCESS;
        _old = value;
    }
    // Puts back the old number, or removes the value if there was none before. Failed checks only
    // record and go on, so this also runs when a row fails.
    ~WineDpiSetting()
    {
        if (_had)
            set(_old);
        else
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels");
    }
    // Static, so it writes without knowing the earlier value. An instance must exist before the
    // first call, or there would be nothing to go back to.
    static bool set(DWORD dpi)
    {
        return ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &dpi, sizeof(dpi))
               == ERROR_SUCCESS;
    }

private:
    static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
    bool _had = false;
    DWORD _old = 0;
};

// The child's half of testDpiScales. Prints the DPI it sees, the rectangle it computes and the
// frame a real window gets, all on one line that the parent compares with its rows.
int placementProbe()
{
    _setmode(_fileno(stdout), _O_BINARY);
    registerTestClassOnce();
    const unsigned dpi = dpiOfMonitorNearest(10, 10);
    const WindowRect rect = physicalWindowRect();
    WindowState state;
    HWND window = createTestWindow(&state);
    // Stays all zero if no window could be created. The printed line then ends in "(0,0 0x0)" and
    // the parent's comparison shows the failure.
    RECT frame{};
    if (window != nullptr)
        ::GetWindowRect(window, &frame);
    std::printf(
        "dpi %u placement %s window %s\n", dpi, rectText(rect).c_str(),
        rectText({frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top}).c_str());
    if (window != nullptr)
        ::DestroyWindow(window);
    std::fflush(stdout);
    return 0;
}

void testDpiScales()
{
    // Outside Wine the group fails instead of passing without having tested anything. It returns
    // before the object that saves the setting exists, so the registry is not touched.
    if (!runningUnderWine()) {
        CHECK(false, "this group changes the display DPI setting and runs under Wine only");
        return;
    }
    // Must come before the loop, so that the value it saves is the one from before the first row.
    WineDpiSetting restoreAfterwards;
    struct Row
    {
        DWORD dpi;
        const char *expected;
    };
    // At 120 dpi the factor is 1.25, so 10 gives 12.5 and is cut to 12, and the size becomes
    // 1600x900. The window part can match even on a smaller screen because testWindowProc raises
    // the size limit.
    const Row rows[] = {
        {96, "dpi 96 placement (10,10 1280x720) window (10,10 1280x720)\n"},
        {120, "dpi 120 placement (12,12 1600x900) window (12,12 1600x900)\n"},
        {144, "dpi 144 placement (15,15 1920x1080) window (15,15 1920x1080)\n"},
        {168, "dpi 168 placement (17,17 2240x1260) window (17,17 2240x1260)\n"},
    };
    for (const Row &row : rows) {
        const std::string name = "display at " + std::to_string(row.dpi) + " dpi";
        CHECK(WineDpiSetting::set(row.dpi), name + ": setting written");
        DWORD exitCode = 0;
        // Each row needs a new process, because this one keeps the DPI it was started with.
        const auto output = runSelf(L"--placement-probe", &exitCode);
        CHECK(output.has_value(), name + ": probe ran");
        if (output)
            CHECK_EQ(*output, std::string(row.expected), name);
        CHECK_EQ(exitCode, 0ul, name + ": probe exit code");
    }
}

// Ends the process with an access violation on purpose, so that whatever starts this program can
// be tried against a crash.
int crash()
{
    std::printf("crash: about to fault\n");
    // Without the flush the line could still sit in the buffer when the process dies, and would be
    // lost.
    std::fflush(stdout);
    // The volatile keeps the compiler from dropping a write whose result is never used.
    volatile int *nowhere = nullptr;
    *nowhere = 1;
    return 0;
}

} // namespace

// Runs one group per process and ends with the summary, whose result becomes the exit code. The
// probe modes and the crash return before that, because a summary line would spoil output that the
// parent compares exactly.
int main(int argc, char **argv)
{
    // Without an argument the name is empty, matches no group and ends in the usage text.
    const std::string group = argc > 1 ? argv[1] : "";
    if (group == "--echo-args")
        return echoArguments();
    if (group == "--console-probe")
        return consoleProbe();
    if (group == "--placement-probe")
        return placementProbe();
    if (group == "crash")
        return crash();

    if (group == "args")
        testArguments();
    else if (group == "console")
        testConsole();
    else if (group == "com")
        testCom();
    else if (group == "placement")
        testPlacement();
    else if (group == "theme")
        testTheme();
    else if (group == "messages")
        testMessages();
    else if (group == "window")
        testWindow();
    else if (group == "dpi")
        testDpiScales();
    else if (group == "resources" && argc > 2)
        testResources(argv[2]);
    else {
        // Also reached by "resources" without a path. The code 2 tells a wrong call apart from the
        // summary's 0 for success and 1 for failure.
        std::printf("usage: vellix_win_tests args|console|com|placement|theme|messages|window|"
                    "dpi|resources <exe>|crash\n");
        return 2;
    }
    return check::summary();
}
