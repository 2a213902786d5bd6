/*
 * Runs the lookup both through the registered command and directly through geoip_lookup_at,
 * against small databases generated for each test. The fixture gives every test its own temporary
 * data folder, with no database in it at first. Tests that depend on the cache set the file's
 * modification time by hand, because that time, not the content, decides whether the database is
 * opened again. The last test keeps its own GeoState so that it can look at the cached pointer.
 */
#include <gtest/gtest.h>

#include <maxminddb.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "geoip/geoip.hpp"
#include "testkit/testkit.hpp"
#include "testkit/testkit_host.hpp"

using namespace vx;
namespace fs = std::filesystem;

namespace {

// Writes a database with the Perl writer; `version` 4 or 6.
void make_db(const fs::path& out, int version, const std::vector<std::string>& rows) {
  std::string line = "perl " + testkit::source_path("src/geoip/tests/make_mmdb.pl") + " " + out.string() +
                     " " + std::to_string(version);
  // Each row is wrapped in single quotes for the command line, so a row must not contain one
  // itself.
  for (const auto& r : rows) line += " '" + r + "'";
  testkit::must(line);
}

// Works in whole seconds. Explicit times keep two quick writes from depending on the clock for
// whether they look different.
void set_mtime(const fs::path& p, time_t t) {
  utimbuf u{t, t};
  ::utime(p.c_str(), &u);
}

class Geo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testkit::make_temp_dir("vx-geo");
    data = fs::path(dir) / "ai.gorvel.xuqa";
    fs::create_directories(data);
    h.set(DataFolder{data});
    db = data / "GeoLite2-City.mmdb";
  }
  void TearDown() override { fs::remove_all(dir); }
  Answer lookup(const std::string& ip) { return h.call_json("geoip_lookup", Json{{"ip", ip}}); }
  testkit::Harness h{register_geoip_commands};
  std::string dir;
  fs::path data, db;
};

// Each row is network=country,code,city,latitude,longitude. The second leaves the city empty,
// which the lookup reports as null.
const std::vector<std::string> kRows = {
    "8.8.8.0/24=United States,US,Mountain View,37.386,-122.0838",
    "81.2.69.0/24=United Kingdom,GB,,51.5,-0.13",
    "2001:db8::/32=Germany,DE,Berlin,52.52,13.40",
};

}  // namespace

TEST_F(Geo, NoDatabaseIsAnAnswer) {
  Answer a = lookup("8.8.8.8");
  ASSERT_TRUE(a.ok) << a.error;
  EXPECT_EQ(
      dump_json(a.value),
      R"({"hasDatabase":false,"country":null,"countryCode":null,"city":null,"latitude":null,"longitude":null})");
  // The address is parsed before the file is looked for, so a malformed one is an error even
  // without a database.
  EXPECT_EQ(lookup("8.8.8").error, "Invalid IP address");
}

TEST_F(Geo, FieldsFromTheRecord) {
  make_db(db, 6, kRows);
  // The cases cover spaces around the address, a record without a city, an address in none of the
  // networks, and IPv6. 13.40 in the row prints as 13.4.
  struct Row {
    const char* ip;
    const char* want;
  } rows[] = {
      {" 8.8.8.8 ",
       R"({"hasDatabase":true,"country":"United States","countryCode":"US","city":"Mountain View","latitude":37.386,"longitude":-122.0838})"},
      {"81.2.69.160",
       R"({"hasDatabase":true,"country":"United Kingdom","countryCode":"GB","city":null,"latitude":51.5,"longitude":-0.13})"},
      {"192.168.1.10",
       R"({"hasDatabase":true,"country":null,"countryCode":null,"city":null,"latitude":null,"longitude":null})"},
      {"2001:db8::1",
       R"({"hasDatabase":true,"country":"Germany","countryCode":"DE","city":"Berlin","latitude":52.52,"longitude":13.4})"},
  };
  for (const auto& r : rows) {
    Answer a = lookup(r.ip);
    ASSERT_TRUE(a.ok) << r.ip << ": " << a.error;
    EXPECT_EQ(dump_json(a.value), r.want) << r.ip;
  }
}

TEST_F(Geo, ReopensOnlyWhenTheFileChanges) {
  make_db(db, 6, kRows);
  set_mtime(db, 1700000000);
  ASSERT_TRUE(lookup("8.8.8.8").ok);

  // Rewritten under the same time: the open copy keeps answering.
  make_db(db, 6, {"8.8.8.0/24=Canada,CA,Toronto,43.7,-79.4"});
  set_mtime(db, 1700000000);
  EXPECT_EQ(lookup("8.8.8.8").value["country"], "United States");

  // A newer database written over the old one while the program runs.
  set_mtime(db, 1700000100);
  EXPECT_EQ(lookup("8.8.8.8").value["country"], "Canada");

  // Removed: no database, and the next file is opened again.
  fs::remove(db);
  // The lookup returns once stat fails and leaves the cached copy alone; the file made next is
  // read because its time, 1700000200, differs from the cached 1700000100.
  EXPECT_EQ(lookup("8.8.8.8").value["hasDatabase"], false);
  make_db(db, 6, kRows);
  set_mtime(db, 1700000200);
  EXPECT_EQ(lookup("8.8.8.8").value["country"], "United States");
}

TEST_F(Geo, BadFilesAndIpv4OnlyDatabases) {
  std::ofstream(db) << "not a database at all";
  Answer bad = lookup("8.8.8.8");
  EXPECT_FALSE(bad.ok);
  EXPECT_FALSE(bad.error.empty());
  make_db(db, 4, {"8.8.8.0/24=United States,US,,,"});
  set_mtime(db, 1700000300);
  Answer good = lookup("8.8.8.8");
  ASSERT_TRUE(good.ok) << good.error;
  EXPECT_EQ(good.value["latitude"], nullptr);
  // An IPv4-only database cannot answer an IPv6 address; the library's own message must reach the
  // caller of the command.
  Answer v6 = lookup("2001:db8::1");
  EXPECT_FALSE(v6.ok);
  EXPECT_NE(v6.error.find("IPv6"), std::string::npos) << v6.error;
}

// Below the command the lookup answers its failures as values, and a
// database that fails to open leaves the open one in place.
TEST_F(Geo, LookupAtAnswersFailuresAsValues) {
  GeoState state;
  auto bad_ip = geoip_lookup_at(state, db, "8.8.8");
  ASSERT_FALSE(bad_ip);
  EXPECT_EQ(bad_ip.error().text, "Invalid IP address");

  make_db(db, 4, {"8.8.8.0/24=United States,US,,,"});
  set_mtime(db, 1700000000);
  auto good = geoip_lookup_at(state, db, "8.8.8.8");
  ASSERT_TRUE(good) << good.error().text;
  EXPECT_EQ((*good)["country"], "United States");
  auto v6 = geoip_lookup_at(state, db, "2001:db8::1");
  ASSERT_FALSE(v6);
  EXPECT_EQ(v6.error().code, MMDB_IPV6_LOOKUP_IN_IPV4_DATABASE_ERROR);
  EXPECT_EQ(v6.error().text, MMDB_strerror(MMDB_IPV6_LOOKUP_IN_IPV4_DATABASE_ERROR));

  // A second reference to the open database, compared at the end to show that the failed open did
  // not replace it.
  auto open = state.cache;
  std::ofstream(db) << "not a database at all";
  // The new time forces an attempt to open the broken file; under the old one the cached database
  // would simply have answered.
  set_mtime(db, 1700000100);
  auto broken = geoip_lookup_at(state, db, "8.8.8.8");
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().text.empty());
  EXPECT_EQ(state.cache, open);
}
