#include "host/gtk/tasks.hpp"

#include <utility>

namespace brindle::host::gtk {

ThreadTasks::~ThreadTasks() { stop_and_join(); }

void ThreadTasks::spawn(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  join_finished();
  Worker& worker = workers_.emplace_back();
  worker.thread = std::thread([this, &worker, work = std::move(work)]() mutable {
    // Nothing may leave a thread: an escaped exception would end the program.
    // What the work holds (a command's reply among it) goes with it here, so
    // a reply that was never sent is answered as a failure.
    try {
      work();
    } catch (...) {
    }
    try {
      work = nullptr;
    } catch (...) {
    }
    std::lock_guard done(mutex_);
    worker.done = true;
  });
}

void ThreadTasks::join_finished() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool ThreadTasks::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void ThreadTasks::wait_until_stopping() const {
  std::unique_lock lock(mutex_);
  stop_signal_.wait(lock, [this] { return stopping_; });
}

void ThreadTasks::stop_and_join() {
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    workers.swap(workers_);
  }
  stop_signal_.notify_all();
  for (Worker& worker : workers) worker.thread.join();
}

struct MainLoopTasks::Pending {
  MainLoopTasks* owner;
  std::list<guint>::iterator source;
  std::function<void()> work;
};

MainLoopTasks::~MainLoopTasks() {
  // Removing a source deletes its work unrun; none runs after its owner.
  std::list<guint> sources;
  sources.swap(sources_);
  for (guint source : sources) g_source_remove(source);
}

void MainLoopTasks::spawn(std::function<void()> work) {
  auto* pending = new Pending{this, sources_.insert(sources_.end(), 0), std::move(work)};
  *pending->source = g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        p->owner->sources_.erase(p->source);
        try {
          p->work();
        } catch (...) {
          // A failure here must not unwind into the main loop.
        }
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<Pending*>(data); });
}

MainThread::MainThread() : main_(std::this_thread::get_id()) {}

MainThread::~MainThread() { close(); }

void MainThread::run(std::function<void()> work) {
  if (is_current() && !closed_) {
    work();
    return;
  }
  std::lock_guard lock(mutex_);
  // Once closed, what comes is kept unrun and dropped on the main thread.
  queue_.push_back(std::move(work));
  if (source_ == 0 && !closed_) source_ = g_idle_add_full(G_PRIORITY_DEFAULT, drain, this, nullptr);
}

gboolean MainThread::drain(gpointer data) {
  auto* self = static_cast<MainThread*>(data);
  std::deque<std::function<void()>> work;
  {
    std::lock_guard lock(self->mutex_);
    self->source_ = 0;
    work.swap(self->queue_);
  }
  for (auto& item : work) {
    try {
      item();
    } catch (...) {
      // A failure here must not unwind into the main loop.
    }
  }
  return G_SOURCE_REMOVE;
}

void MainThread::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (source_ != 0) g_source_remove(source_);
    source_ = 0;
    dropped.swap(queue_);
  }
}

}  // namespace brindle::host::gtk
