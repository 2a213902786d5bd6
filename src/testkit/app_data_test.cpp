/*
 * Gives a test an application harness on a temporary data folder and drives it by named commands.
 * start() must come before any command, since it creates the harness. ok() and err() record a
 * failure but let the test go on.
 */
#include "testkit/app_data_test.hpp"

#include <stdexcept>

namespace vx::testkit {

namespace fs = std::filesystem;

void AppDataTest::start(const std::function<void(Catalogue&)>& register_fn, const std::string& prefix) {
  root = make_temp_dir(prefix);
  if (root.empty()) throw std::runtime_error("cannot make a temporary folder");
  h = std::make_unique<Harness>(register_fn);
  h->set(DataFolder{data_dir()});
}

void AppDataTest::TearDown() {
  // The harness goes before the folder it works in.
  h.reset();
  if (!root.empty()) fs::remove_all(root);
}

Answer AppDataTest::call(const std::string& name, const Json& args) { return h->call_json(name, args); }

Json AppDataTest::ok(const std::string& name, const Json& args) {
  Answer a = call(name, args);
  EXPECT_TRUE(a.ok) << name << ": " << a.error;
  return a.value;
}

std::string AppDataTest::err(const std::string& name, const Json& args) {
  Answer a = call(name, args);
  EXPECT_FALSE(a.ok) << name << " answered " << a.value.dump();
  return a.error;
}

void AppDataTest::init_vault() { ok("vault_init", {{"master", kTestMaster}}); }

std::string AppDataTest::save_connection(const Json& connection, const Json& extra) {
  Json args = extra;
  args["connection"] = connection;
  Json id = ok("save_connection", args);
  // An answer that is not a string gives an empty id, as get<std::string>() would throw on it.
  return id.is_string() ? id.get<std::string>() : std::string();
}

fs::path AppDataTest::data_dir() const { return fs::path(root) / kBundleIdentifier; }

}  // namespace vx::testkit
