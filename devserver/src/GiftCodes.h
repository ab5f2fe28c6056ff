#pragma once

#include "Json.h"

#include <cstdint>
#include <optional>
#include <string>

class Database;

// Gift codes handed out at events. A code is matched with surrounding blanks removed and
// Latin letter case ignored, so "  summer2026 " finds SUMMER2026; blanks inside a code are
// part of it (the client drops them while the code is typed).
namespace giftcodes {

constexpr size_t maxCodeLength = 64;

// Removes leading and trailing blanks: ASCII white space and the ideographic space.
std::string trimBlanks(const std::string &text);

// Codes are 1 to 64 ASCII letters, digits, "-" and "_": anything a player can type as is.
bool isValidCode(const std::string &code);

struct NewCode
{
    std::string code;
    std::string name;
    std::optional<std::string> description;
    std::string item;
    std::int64_t qty = 1;
    std::optional<std::string> startsAt; // ISO-8601 UTC, null: open since creation
    std::optional<std::string> endsAt;   // null: never ends
    std::optional<std::int64_t> maxRedemptions;
};

// Stores a code and answers its id; a code that exists already, in any letter case, is
// refused with 409 "gift_code_exists".
std::int64_t create(Database &db, const NewCode &code, const std::string &now);

// The code as the control API shows it, with the number of redemptions so far.
Json object(Database &db, std::int64_t id);

} // namespace giftcodes
