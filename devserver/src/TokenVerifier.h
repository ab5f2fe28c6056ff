#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Identity
{
    std::string uid;
    std::string email;
    std::string signInProvider;
};

// Checks ID tokens of the identity emulator. Its tokens are unsigned (alg "none"),
// so the claims are all there is to check; signed tokens are refused because this
// program has no keys to verify them with.
class TokenVerifier
{
public:
    explicit TokenVerifier(std::string projectId)
        : _projectId(std::move(projectId))
    {}

    // Returns the identity, or the reason for refusal in `error`.
    std::optional<Identity> verify(std::string_view token, std::int64_t now, std::string &error) const;

    const std::string &projectId() const { return _projectId; }

private:
    std::string _projectId;
};

std::optional<std::string> base64UrlDecode(std::string_view text);
std::string base64UrlEncode(std::string_view bytes);
