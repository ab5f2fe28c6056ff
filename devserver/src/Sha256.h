#pragma once

#include <string>
#include <string_view>

// Raw 32-byte SHA-256 digest (for PKCE S256 challenges).
std::string sha256(std::string_view data);
