/*
 * Reads the command line as UTF-16 from Windows, splits it and converts each argument to UTF-8.
 * Failures show up as empty strings or an empty list, not as exceptions or error codes.
 */
#include "WinCommandLine.h"

#include <windows.h>

#include <shellapi.h>

#include <climits>

namespace hostwin::native {

std::string toUtf8Strict(std::wstring_view text)
{
    // The API takes the length as an int and fails on zero, so both cases are settled before the
    // cast.
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0,
                                             nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string out(static_cast<size_t>(needed), '\0');
    const int written = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, out.data(),
                                              needed, nullptr, nullptr);
    if (written != needed)
        return {};
    return out;
}

std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine)
{
    std::vector<std::string> arguments;
    if (commandLine == nullptr)
        return arguments;
    int count = 0;
    LPWSTR *argv = ::CommandLineToArgvW(commandLine, &count);
    if (argv == nullptr)
        return arguments;
    // Without this check a count of 0 would turn count - 1 into a huge size_t.
    if (count > 1)
        arguments.reserve(static_cast<size_t>(count - 1));
    // Starts at 1 to skip the program path.
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8Strict(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::vector<std::string> processArguments()
{
    return argumentsFromCommandLine(::GetCommandLineW());
}

} // namespace hostwin::native
