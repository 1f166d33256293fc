// Task threads that end when the program closes, and the way back to the
// main thread.
#include "host/gtk/tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace brindle::host::gtk {
namespace {

// Runs the default main context until done() or a generous time passes.
bool iterate_until(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < give_up)
    g_main_context_iteration(nullptr, FALSE);
  return done();
}

// Notes on which thread it was destroyed.
struct Witness {
  std::atomic<bool>* gone;
  std::thread::id* where;
  ~Witness() {
    *where = std::this_thread::get_id();
    *gone = true;
  }
};

TEST(ThreadTasks, StopEndsWaitingTasksAndWaitsForThem) {
  std::atomic<int> finished = 0;
  {
    ThreadTasks tasks;
    for (int i = 0; i < 4; ++i) {
      tasks.spawn([&tasks, &finished] {
        tasks.wait_until_stopping();  // as a task waiting on the network
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++finished;
      });
    }
    // A task that polls the flag instead.
    tasks.spawn([&tasks, &finished] {
      while (!tasks.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++finished;
    });
    EXPECT_FALSE(tasks.stopping());
    tasks.stop_and_join();
    EXPECT_TRUE(tasks.stopping());
    EXPECT_EQ(finished, 5) << "a task outlived the pool's end";

    bool ran = false;
    tasks.spawn([&ran] { ran = true; });
    tasks.stop_and_join();
    EXPECT_FALSE(ran) << "work given after the end must not run";
  }
  EXPECT_EQ(finished, 5);
}

TEST(ThreadTasks, AnExceptionEndsOnlyItsTask) {
  std::atomic<bool> witness_gone = false;
  std::thread::id witness_thread;
  std::atomic<int> after = 0;
  ThreadTasks tasks;
  std::shared_ptr<Witness> witness(new Witness{&witness_gone, &witness_thread});
  tasks.spawn([witness = std::move(witness)] { throw std::runtime_error("inside a task"); });
  tasks.spawn([] { throw 7; });
  tasks.spawn([&after] { ++after; });
  tasks.stop_and_join();
  EXPECT_EQ(after, 1);
  // What the failed task held (a command's reply among it) was let go, so
  // its reply can answer the call as failed.
  EXPECT_TRUE(witness_gone);
  EXPECT_NE(witness_thread, std::this_thread::get_id());
}

TEST(ThreadTasks, FinishedThreadsAreJoinedAsNewOnesStart) {
  ThreadTasks tasks;
  std::atomic<int> done = 0;
  for (int i = 0; i < 50; ++i) tasks.spawn([&done] { ++done; });
  tasks.stop_and_join();
  EXPECT_EQ(done, 50);
}

TEST(MainThread, WorkFromTasksRunsOnTheMainThread) {
  MainThread main_thread;
  ThreadTasks tasks;
  std::vector<std::thread::id> ran_on;
  std::atomic<int> posted = 0;
  for (int i = 0; i < 8; ++i) {
    tasks.spawn([&] {
      main_thread.run([&ran_on] { ran_on.push_back(std::this_thread::get_id()); });
      ++posted;
    });
  }
  ASSERT_TRUE(iterate_until([&] { return ran_on.size() == 8; }));
  for (std::thread::id id : ran_on) EXPECT_EQ(id, std::this_thread::get_id());

  // On the main thread itself it runs at once.
  bool at_once = false;
  main_thread.run([&at_once] { at_once = true; });
  EXPECT_TRUE(at_once);
  tasks.stop_and_join();
}

TEST(MainThread, CloseDropsWhatHasNotRunOnTheMainThread) {
  MainThread main_thread;
  std::atomic<bool> gone = false;
  std::thread::id dropped_on;
  bool ran = false;
  {
    ThreadTasks tasks;
    std::shared_ptr<Witness> witness(new Witness{&gone, &dropped_on});
    tasks.spawn([&main_thread, &ran, witness = std::move(witness)]() mutable {
      main_thread.run([&ran, witness] { ran = true; });
      witness.reset();
    });
    tasks.stop_and_join();
  }
  EXPECT_FALSE(gone) << "the queued work still holds it";
  main_thread.close();
  EXPECT_TRUE(gone);
  EXPECT_EQ(dropped_on, std::this_thread::get_id());
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(ran);

  // After the close nothing runs, not even on the main thread.
  bool late = false;
  main_thread.run([&late] { late = true; });
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(late);
}

TEST(MainLoopTasks, WorkNotYetRunGoesWithThePool) {
  bool first = false;
  bool second = false;
  {
    MainLoopTasks tasks;
    tasks.spawn([&first] { first = true; });
    ASSERT_TRUE(iterate_until([&] { return first; }));
    tasks.spawn([&second] { second = true; });
    tasks.spawn([] { throw std::runtime_error("must not reach the loop"); });
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(second);

  MainLoopTasks tasks;
  bool after_throw = false;
  tasks.spawn([] { throw std::runtime_error("stays inside"); });
  tasks.spawn([&after_throw] { after_throw = true; });
  EXPECT_TRUE(iterate_until([&] { return after_throw; }));
}

}  // namespace
}  // namespace brindle::host::gtk
