#pragma once
// A fixture for tests of what the application keeps on disk (the vault, saved
// connections, known hosts): each test gets a fresh data folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "testkit/testkit.hpp"

namespace vx::testkit {

// The master password the fixture's vaults are made with.
inline constexpr const char* kTestMaster = "correct horse battery";

class AppDataTest : public ::testing::Test {
 protected:
  // Makes the application with the commands `register_fn` adds, its data
  // folder a fresh temporary one of its own.
  void start(const std::function<void(Catalogue&)>& register_fn, const std::string& prefix = "vx-data");
  // Drops the application, then its folder.
  void TearDown() override;

  Answer call(const std::string& name, const Json& args = Json::object());
  // Calls that must succeed or must fail (the test fails otherwise).
  Json ok(const std::string& name, const Json& args = Json::object());
  std::string err(const std::string& name, const Json& args = Json::object());

  // Makes the vault with kTestMaster; it stays unlocked.
  void init_vault();
  // Saves `connection` with the fields of `extra` beside it (secret,
  // keyPassphrase); the saved connection's id.
  std::string save_connection(const Json& connection, const Json& extra = Json::object());
  // The application's own folder inside the data folder.
  std::filesystem::path data_dir() const;

  std::string root;
  std::unique_ptr<Harness> h;
};

}  // namespace vx::testkit
