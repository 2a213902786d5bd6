#include <gtest/gtest.h>

#include "health/health.hpp"
#include "testkit/testkit.hpp"

using namespace vx;

// The running flag is the application's: one application's run refuses a
// second there, and another application starts with none going on.
TEST(HealthState, ARunRefusesASecondInItsOwnApplication) {
  testkit::Harness busy(register_health_commands);
  busy.app->states().find<health::HealthState>()->running = true;
  EXPECT_EQ(busy.call("health_check").error, "A health check is already running.");

  testkit::Harness other(register_health_commands);
  EXPECT_FALSE(other.app->states().find<health::HealthState>()->running);
}

// Below the command a refused run is a value, and it leaves the running
// run's flag as it found it.
TEST(HealthState, ASecondRunIsAFailedResult) {
  health::HealthState state;
  state.running = true;
  auto second = health::health_check_run(state, health::Settings{}, ProgramPath{});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, "A health check is already running.");
  EXPECT_TRUE(state.running);
}
