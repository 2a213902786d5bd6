#pragma once
#include <filesystem>

#include "util/json.hpp"

namespace vx {

class Catalogue;
struct GeoState;
void register_geoip_commands(Catalogue& c);

// The lookup against the database at `db` (throws CommandError).
Json geoip_lookup_at(GeoState& state, const std::filesystem::path& db, const std::string& ip);
// How many times a database file has been opened (tests check reuse).
std::size_t geoip_open_count();

}  // namespace vx
