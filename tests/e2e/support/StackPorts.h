#pragma once

// Where the stack of the e2e fixture listens. It takes free ports and writes them to stack.env
// in its state directory ($VELLIX_STACK_DIR); the tests read them from there. Setting
// VELLIX_E2E_DEVSERVER_PORT and VELLIX_E2E_AUTH_PORT points the tests at another stack
// instead. Otherwise those two are set from the file when a test program starts, so every
// test can read them from its environment. Plain C++: the GoogleTest programs use it too.

#include <cstdlib>
#include <fstream>
#include <string>

namespace E2e {

// The value of `key` in the fixture's stack.env, or "" when there is none.
inline std::string stackSetting(const std::string &key)
{
    const char *dir = std::getenv("VELLIX_STACK_DIR");
    if (dir == nullptr || *dir == '\0')
        return {};
    std::ifstream file(std::string(dir) + "/stack.env");
    const std::string prefix = key + "=";
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    }
    return {};
}

// 0 when the stack is not known: run through ctest, which starts it.
inline int stackPort(const char *variable, const std::string &key)
{
    const char *given = std::getenv(variable);
    const std::string text = given != nullptr && *given != '\0' ? std::string(given) : stackSetting(key);
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int port = std::atoi(text.c_str());
    return port < 65536 ? port : 0;
}

inline int devserverPort()
{
    return stackPort("VELLIX_E2E_DEVSERVER_PORT", "VELLIX_DEVSERVER_PORT");
}

inline int authPort()
{
    return stackPort("VELLIX_E2E_AUTH_PORT", "VELLIX_AUTH_PORT");
}

namespace detail {
inline void publish(const char *variable, int port)
{
    if (port <= 0)
        return;
#ifdef _WIN32
    _putenv_s(variable, std::to_string(port).c_str());
#else
    setenv(variable, std::to_string(port).c_str(), 1);
#endif
}

inline const bool portsPublished = [] {
    publish("VELLIX_E2E_DEVSERVER_PORT", devserverPort());
    publish("VELLIX_E2E_AUTH_PORT", authPort());
    return true;
}();
} // namespace detail

} // namespace E2e
