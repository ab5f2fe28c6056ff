#pragma once

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// Dumps without throwing on stray bytes that slipped into stored text.
inline std::string dumpJson(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
