#pragma once
// Where work runs off the caller: the update commands on threads that the
// program owns and ends before it closes, the load of an allowed new-window
// address on the main loop after the hook has returned, and the way back from
// a task thread to the main thread (the engine and GObjects may only be used
// there).

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include <glib.h>

#include "core/commands/services.hpp"

namespace brindle::host::gtk {

// One thread per task. stop_and_join() tells the tasks that the program is
// closing and waits for them, so no task outlives what it uses. An exception
// that escapes a task ends that task only.
class ThreadTasks : public TaskPool {
 public:
  ThreadTasks() = default;
  ~ThreadTasks() override;
  ThreadTasks(const ThreadTasks&) = delete;
  ThreadTasks& operator=(const ThreadTasks&) = delete;

  // After stop_and_join() the work is dropped unrun.
  void spawn(std::function<void()> work) override;

  // True once the program is closing; tasks ask it to end their waits.
  bool stopping() const;
  // Returns once stopping() is true.
  void wait_until_stopping() const;
  void stop_and_join();

 private:
  struct Worker {
    std::thread thread;
    bool done = false;
  };
  void join_finished();  // with mutex_ held

  mutable std::mutex mutex_;
  mutable std::condition_variable stop_signal_;
  bool stopping_ = false;
  std::list<Worker> workers_;
};

// Runs work on the main loop, one after another.
class MainLoopTasks : public TaskPool {
 public:
  MainLoopTasks() = default;
  // Work that has not run yet is dropped with its loop source.
  ~MainLoopTasks() override;
  MainLoopTasks(const MainLoopTasks&) = delete;
  MainLoopTasks& operator=(const MainLoopTasks&) = delete;

  void spawn(std::function<void()> work) override;

 private:
  struct Pending;
  std::list<guint> sources_;
};

// Hands work from any thread to the main thread. Made on the main thread.
class MainThread {
 public:
  MainThread();
  ~MainThread();
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  bool is_current() const { return std::this_thread::get_id() == main_; }
  // Runs work on the main loop; at once when called there.
  void run(std::function<void()> work);
  // Main thread, once the loop has ended and the tasks are joined: drops
  // what has not run, here, and runs nothing more.
  void close();

 private:
  static gboolean drain(gpointer self);
  std::thread::id main_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  guint source_ = 0;
  bool closed_ = false;
};

}  // namespace brindle::host::gtk
