#pragma once
#include <filesystem>
#include <memory>
#include <mutex>

#include "util/json.hpp"
#include "util/result.hpp"

namespace vx {

struct GeoCache;  // the open database, reopened when its file changes
struct GeoState {
  std::mutex mutex;
  std::shared_ptr<GeoCache> cache;
};

class Catalogue;
void register_geoip_commands(Catalogue& c);

// The lookup against the database at `db`, or why it could not be made.
Result<Json> geoip_lookup_at(GeoState& state, const std::filesystem::path& db, const std::string& ip);

}  // namespace vx
