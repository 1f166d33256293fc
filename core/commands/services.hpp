#pragma once
// The bodies of the commands that live outside the core: the window, the
// system browser and the updater. The host and the updater implement these.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/commands/answer.hpp"

namespace brindle {

class Browser {
 public:
  virtual ~Browser() = default;
  virtual Answer open_site(const std::string& url) = 0;
  virtual Answer navigate(const std::string& action) = 0;
  virtual Answer show_interface(bool full) = 0;
  // The interface's answer to a page dialog it was shown; `text` is the
  // typed text of an accepted prompt.
  virtual Answer answer_dialog(std::uint64_t id, bool accept,
                               const std::optional<std::string>& text) = 0;
  // Moves the keyboard into the content view.
  virtual Answer focus_content() = 0;
  // A tile is about to be tapped (the pointer rests on one, a finger is
  // down on one, or one has the keyboard): the content view's engine process
  // starts now, on the empty page, unless it runs already.
  virtual Answer prepare_site() = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual Answer open_sandpiper() = 0;
};

// Ends the program as a closed window does; the PIN is checked before.
class ProgramExit {
 public:
  virtual ~ProgramExit() = default;
  virtual Answer end_program() = 0;
};

// Both run on a task thread, never under the store lock.
class Updater {
 public:
  virtual ~Updater() = default;
  virtual Answer check_update() = 0;
  virtual Answer install_update() = 0;
};

// Runs work off the calling thread. The headless driver and tests may run it
// at once.
class TaskPool {
 public:
  virtual ~TaskPool() = default;
  virtual void spawn(std::function<void()> work) = 0;
};

}  // namespace brindle
