/*
 * Carries an HTTP status, a machine-readable code and a message in one exception; the static
 * factories pair each status with its code, so callers supply only the text.
 */
#pragma once

#include <stdexcept>
#include <string>

// A refusal that reaches the client as {"error": code, "message": text}.
class ApiError : public std::runtime_error
{
public:
    // The message lives in std::runtime_error and is read back through what().
    ApiError(int status, std::string code, const std::string &message)
        : std::runtime_error(message)
        , _status(status)
        , _code(std::move(code))
    {}

    int status() const { return _status; }
    const std::string &code() const { return _code; }

    static ApiError validation(const std::string &message) { return {400, "validation", message}; }
    static ApiError notFound(const std::string &message = "not found") { return {404, "not_found", message}; }
    static ApiError unauthorized(const std::string &message) { return {401, "unauthorized", message}; }
    static ApiError forbidden(const std::string &message = "forbidden")
    {
        return {403, "forbidden", message};
    }

private:
    int _status;
    std::string _code;
};
