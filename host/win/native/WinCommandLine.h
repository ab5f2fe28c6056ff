#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hostwin::native {

// UTF-16 to UTF-8 without replacement characters: text that does not convert (an unpaired
// surrogate) gives an empty string.
std::string toUtf8Strict(std::wstring_view text);

// Splits a command line with the system's rules and drops the program path. An element that
// does not convert becomes empty and keeps its position.
std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine);

// The same for this process's own command line.
std::vector<std::string> processArguments();

} // namespace hostwin::native
