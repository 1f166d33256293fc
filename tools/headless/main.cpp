// brindle-headless --config-dir DIR
//
// Reads one JSON request per line, {"command": ..., "args": {...}, "caller": "ui"},
// runs it through the command layer against DIR/brindle.json and writes one
// JSON line per answer: {"ok": value} or {"err": "text"}. State, the PIN
// lock-out included, lasts for the whole process.
//
// The window is a recording stand-in: {"host_log": true} answers the list of
// calls made on it since the last such request (layout, navigation, title,
// events sent to the interface).
//
// For tests the driver also understands {"advance_clock": SECONDS}, which
// moves its monotonic clock forward so a lock-out can end without waiting.

#include <chrono>
#include <cstring>
#include <iostream>
#include <string>

#include "core/commands/command_layer.hpp"
#include "core/store/settings_file.hpp"
#include "core/store/settings_path.hpp"
#include "host/navigation_guard.hpp"
#include "host/recording_host.hpp"

namespace {

void write_line(const brindle::Json& line) {
  std::cout << line.dump(-1, ' ', false, brindle::Json::error_handler_t::replace) << '\n'
            << std::flush;
}

void write_error(const std::string& text) { write_line({{"err", text}}); }

int usage() {
  std::cerr << "usage: brindle-headless --config-dir DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--config-dir") != 0 || argv[2][0] == '\0') return usage();

  brindle::SharedStore shared;
  shared.store.path = brindle::settings_file_in(argv[2]);
  brindle::LoadedSettings loaded = brindle::load_settings(shared.store.path);
  if (loaded.unreadable) {
    std::cerr << "brindle-headless: " << *loaded.unreadable << "\n";
    return 1;
  }
  shared.store.data = std::move(loaded.data);

  // Work handed to the background runs after each request.
  struct Queue : brindle::TaskPool {
    std::vector<std::function<void()>> work;
    void spawn(std::function<void()> w) override { work.push_back(std::move(w)); }
  } queue;
  brindle::host::RecordingHost window;
  brindle::host::Layout layout(window);
  brindle::host::NavigationGuard guard(shared, window, layout, queue);

  // The system's clock, with the monotonic part moved on by advance_clock.
  struct MovableClock : brindle::Clock {
    std::chrono::steady_clock::duration offset{};
    brindle::MonoInstant monotonic() const override {
      return brindle::system_clock().monotonic() + offset;
    }
    brindle::Day today() const override { return brindle::system_clock().today(); }
    std::int64_t wall_seconds() const override { return brindle::system_clock().wall_seconds(); }
  } clock;
  brindle::CommandLayer commands(shared, {&guard, nullptr, nullptr, &queue, {}, nullptr}, clock);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const brindle::Json request = brindle::Json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
      write_error("request is not a JSON object");
      continue;
    }
    if (const auto advance = request.find("advance_clock"); advance != request.end()) {
      if (!advance->is_number() || advance->get<double>() < 0) {
        write_error("advance_clock needs a number of seconds, 0 or more");
        continue;
      }
      clock.offset += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(advance->get<double>()));
      write_line({{"ok", nullptr}});
      continue;
    }
    if (request.contains("host_log")) {
      write_line({{"ok", window.take_log()}});
      continue;
    }
    const auto command = request.find("command");
    const auto caller = request.find("caller");
    if (command == request.end() || !command->is_string() || caller == request.end() ||
        !caller->is_string()) {
      write_error("request needs \"command\" and \"caller\" strings");
      continue;
    }
    const auto args = request.find("args");
    const brindle::Json arguments = args == request.end() ? brindle::Json::object() : *args;
    commands.invoke(command->get<std::string>(), arguments, caller->get<std::string>(),
                    [](const brindle::Answer& answer) {
                      if (answer.ok) {
                        write_line({{"ok", answer.value}});
                      } else {
                        write_line({{"err", answer.value}});
                      }
                    });
    while (!queue.work.empty()) {
      auto work = std::move(queue.work);
      for (auto& w : work) w();
    }
  }
  return 0;
}
