/*
 * Finds the country, city and coordinates of an IP address in a MaxMind database kept in the app's
 * data folder. The command hands the address to geoip_lookup_at, which parses it, stats the file
 * and then, under the mutex of GeoState, uses the one cached open database. That copy is replaced
 * when the path or modification time differs from what the cache recorded. A database file that
 * cannot be found is an answer, with hasDatabase false; other failures travel as Result values
 * until the command throws them.
 */
#include "geoip/geoip.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <maxminddb.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "core/catalogue.hpp"
#include "util/fd.hpp"
#include "util/io.hpp"
#include "util/result.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vx {

// The open database. The file is copied into anonymous memory first, so a
// file rewritten in place while open can never pull pages from under us.
struct GeoCache {
  std::filesystem::path path;
  std::optional<timespec> mtime;
  int memfd = -1;
  MMDB_s mmdb{};
  bool open = false;
  // Also runs for a cache whose open failed: the descriptor is then set but open is still false,
  // so the database handle is left alone and only the descriptor is closed.
  ~GeoCache() {
    if (open) MMDB_close(&mmdb);
    if (memfd >= 0) ::close(memfd);
  }
};

namespace {

constexpr const char* kDatabaseName = "GeoLite2-City.mmdb";

// Two missing times count as equal; a missing one never equals a present one.
bool same_time(const std::optional<timespec>& a, const std::optional<timespec>& b) {
  if (!a || !b) return !a && !b;
  return a->tv_sec == b->tv_sec && a->tv_nsec == b->tv_nsec;
}

Result<UniqueFd> copy_to_memory(const std::filesystem::path& path) {
  UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return os_failure(errno);
  UniqueFd mem(::memfd_create("geoip", MFD_CLOEXEC));
  if (!mem) return os_failure(errno);
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_failure(errno);
    if (n == 0) break;
    if (auto w = write_all(mem.get(), std::string_view(buf, static_cast<std::size_t>(n))); !w)
      return w.error();
  }
  return mem;
}

Result<std::shared_ptr<GeoCache>> open_database(const std::filesystem::path& path,
                                                std::optional<timespec> mtime) {
  auto cache = std::make_shared<GeoCache>();
  cache->path = path;
  cache->mtime = mtime;
  auto mem = copy_to_memory(path);
  if (!mem) return mem.error();
  // The cache owns the descriptor from here, so its destructor closes it even if the open below
  // fails.
  cache->memfd = mem->release();
  // MMDB_open takes a path, so the memory file is named through its descriptor: 7 becomes
  // /proc/self/fd/7.
  std::string fd_path = "/proc/self/fd/" + std::to_string(cache->memfd);
  int status = MMDB_open(fd_path.c_str(), MMDB_MODE_MMAP, &cache->mmdb);
  if (status != MMDB_SUCCESS) return Error{MMDB_strerror(status), status};
  cache->open = true;
  return cache;
}

Json text_at(MMDB_entry_s& entry, const char* a, const char* b, const char* c) {
  MMDB_entry_data_s data{};
  int rc = c ? MMDB_get_value(&entry, &data, a, b, c, nullptr) : MMDB_get_value(&entry, &data, a, b, nullptr);
  if (rc != MMDB_SUCCESS || !data.has_data || data.type != MMDB_DATA_TYPE_UTF8_STRING) return nullptr;
  // The string in the database is not NUL-terminated; its length comes from data_size.
  std::string s(data.utf8_string, data.data_size);
  if (!is_valid_utf8(s)) return nullptr;
  return s;
}

// Takes a double or a float, widened to double; a missing value or another type, such as an
// integer, gives null.
Json number_at(MMDB_entry_s& entry, const char* a, const char* b) {
  MMDB_entry_data_s data{};
  if (MMDB_get_value(&entry, &data, a, b, nullptr) != MMDB_SUCCESS || !data.has_data) return nullptr;
  if (data.type == MMDB_DATA_TYPE_DOUBLE) return data.double_value;
  if (data.type == MMDB_DATA_TYPE_FLOAT) return static_cast<double>(data.float_value);
  return nullptr;
}

Json result(bool has_db) {
  Json j = Json::object();
  j["hasDatabase"] = has_db;
  for (const char* k : {"country", "countryCode", "city", "latitude", "longitude"}) j[k] = nullptr;
  return j;
}

Json geoip_lookup(Invocation& inv) {
  auto& state = inv.state<GeoState>();
  std::string ip = command_arg_string(inv, "ip", Nul::Refused);
  AppHandle app = command_arg_app_handle(inv);
  auto dir = app_data_dir(*app);
  std::string trimmed = trim(ip);
  if (!dir) {
    // Without a data folder the address is still checked, so a malformed one fails here just as it
    // does in geoip_lookup_at. Sixteen bytes hold an address of either family.
    unsigned char buf[16];
    if (::inet_pton(AF_INET, trimmed.c_str(), buf) != 1 && ::inet_pton(AF_INET6, trimmed.c_str(), buf) != 1)
      throw CommandError("Invalid IP address");
    return result(false);
  }
  return value_or_throw(geoip_lookup_at(state, *dir / kDatabaseName, ip));
}

}  // namespace

Result<Json> geoip_lookup_at(GeoState& state, const std::filesystem::path& db, const std::string& ip_arg) {
  std::string ip = trim(ip_arg);
  sockaddr_storage ss{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&ss);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&ss);
  if (::inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
  } else if (::inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
  } else {
    return Error{"Invalid IP address"};
  }
  struct stat st = {};
  if (::stat(db.c_str(), &st) != 0) return result(false);
  // Read before the file is copied: a write that lands during the copy leaves a different time on
  // disk, and the next lookup opens the file again.
  std::optional<timespec> mtime = st.st_mtim;

  // Held until the fields are read, since the found entry points into the mapped database, which
  // another lookup could otherwise replace and close.
  std::lock_guard lock(state.mutex);
  if (!state.cache || state.cache->path != db || !same_time(state.cache->mtime, mtime)) {
    auto opened = open_database(db, mtime);
    if (!opened) return opened.error();  // the old entry stays
    state.cache = std::move(*opened);
  }
  int mmdb_error = MMDB_SUCCESS;
  MMDB_lookup_result_s found =
      MMDB_lookup_sockaddr(&state.cache->mmdb, reinterpret_cast<sockaddr*>(&ss), &mmdb_error);
  if (mmdb_error != MMDB_SUCCESS) return Error{MMDB_strerror(mmdb_error), mmdb_error};
  Json j = result(true);
  // An address in no network of the database still reports hasDatabase true, with the other fields
  // null.
  if (!found.found_entry) return j;
  j["country"] = text_at(found.entry, "country", "names", "en");
  j["countryCode"] = text_at(found.entry, "country", "iso_code", nullptr);
  j["city"] = text_at(found.entry, "city", "names", "en");
  j["latitude"] = number_at(found.entry, "location", "latitude");
  j["longitude"] = number_at(found.entry, "location", "longitude");
  return j;
}

void register_geoip_commands(Catalogue& c) {
  c.state<GeoState>();
  c.task("geoip_lookup", geoip_lookup).args({arg::text("ip")});
}

}  // namespace vx
