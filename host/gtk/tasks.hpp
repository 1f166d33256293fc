#pragma once
// Where work runs off the caller: the update commands on their own threads,
// and the load of an allowed new-window address on the main loop after the
// hook has returned (the engine may only be used from the main thread).

#include "core/commands/services.hpp"

namespace brindle::host::gtk {

class ThreadTasks : public TaskPool {
 public:
  void spawn(std::function<void()> work) override;
};

class MainLoopTasks : public TaskPool {
 public:
  void spawn(std::function<void()> work) override;
};

}  // namespace brindle::host::gtk
