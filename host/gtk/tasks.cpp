#include "host/gtk/tasks.hpp"

#include <glib.h>

#include <thread>

namespace brindle::host::gtk {

void ThreadTasks::spawn(std::function<void()> work) {
  std::thread(std::move(work)).detach();
}

void MainLoopTasks::spawn(std::function<void()> work) {
  auto* held = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace brindle::host::gtk
