/*
 * Checks both ways a pause can end early: on real time a second thread sleeps and is woken, on
 * virtual time the clock stops advancing.
 */
#include "busflash/channel/stoppable_clock.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/serial/testing/fake_port.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;

TEST(StoppableClock, AStopWakesARealSleeperAndLaterSleepsReturnAtOnce) {
  Stoppable_Clock clock;
  const auto start = std::chrono::steady_clock::now();
  std::thread sleeper([&clock] { clock.Sleep(std::chrono::minutes(10)); });
  // Lets the thread get into its sleep first, so that the stop has a sleeper to wake.
  std::this_thread::sleep_for(20ms);
  clock.Stop();
  sleeper.join();
  clock.Sleep(std::chrono::minutes(10));
  // Without the stop this would take twenty minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
}

TEST(StoppableClock, AVirtualClockAdvancesUntilTheStop) {
  common::serial::testing::Virtual_Clock time;
  Stoppable_Clock clock(&time);
  clock.Sleep(10ms);
  EXPECT_EQ(clock.Now(), 10ms);
  clock.Stop();
  // Skipped because of the stop: the time stays at 10 ms instead of reaching 20.
  clock.Sleep(10ms);
  EXPECT_EQ(time.Now(), 10ms);
}

}  // namespace
}  // namespace busflash
