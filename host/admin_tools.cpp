#include "host/admin_tools.hpp"

#include <termios.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "core/pin/pin_lock.hpp"
#include "core/policy/policy_file.hpp"

namespace brindle::host {

namespace {

constexpr const char* kCheckUsage = "usage: brindle --check-policy [FILE]";
constexpr const char* kHashUsage = "usage: brindle --hash-pin < file-with-the-pin";

std::string shown(const std::optional<std::string>& value) {
  return value ? *value : "not set";
}

int check_policy(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  const policy::Loaded loaded = policy::read_policy(file);
  switch (loaded.state) {
    case policy::State::absent:
      err << file.string() << ": no such file\n";
      return 1;
    case policy::State::ignored:
      err << file.string() << ": would be ignored: " << loaded.reason << "\n"
          << "The file and its folder must be owned by root, writable by root only, and not links.\n"
          << "Keep the policy in a folder of its own, as Brindle does:\n"
          << "  sudo install -d -o root -g root -m 755 /etc/brindle\n"
          << "  sudo install -o root -g root -m 644 FILE /etc/brindle/policy.json\n";
      return 1;
    case policy::State::invalid:
      for (const std::string& e : loaded.parsed.errors) err << file.string() << ": " << e << "\n";
      for (const std::string& w : loaded.parsed.warnings) err << file.string() << ": warning: " << w << "\n";
      err << file.string() << ": not valid; Brindle would use none of it\n";
      return 1;
    case policy::State::applied:
      break;
  }
  const Policy& p = loaded.parsed.policy;
  out << file.string() << ": valid\n";
  out << "sites: " << p.sites.size() << (p.local_sites ? " (parents may add their own)" : " (the list is locked)") << "\n";
  for (const Site& site : p.sites) out << "  " << site.domain << "  " << site.name << "  " << site.url << "\n";
  out << "local_sites: " << (p.local_sites ? "true" : "false") << "\n";
  out << "pin: " << (p.pin_hash ? "set by the policy" : "not set (each computer's parent sets one)") << "\n";
  out << "language: " << shown(p.language) << "\n";
  out << "theme: " << shown(p.theme) << "\n";
  out << "colours: " << shown(p.skin) << "\n";
  out << "kiosk: " << (p.kiosk ? (*p.kiosk ? "true" : "false") : "not set") << "\n";
  for (const std::string& w : loaded.parsed.warnings) err << file.string() << ": warning: " << w << "\n";
  return 0;
}

// The terminal as it was, put back should Ctrl+C or a hang-up end the
// program while echo is off.
termios saved_terminal{};

extern "C" void restore_terminal_and_end(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Reads one line; on a terminal without echo, so the PIN is not shown.
bool read_line(PinInput input, const char* prompt, std::ostream& err, std::string& line) {
  if (!input.terminal) return static_cast<bool>(std::getline(input.in, line));
  termios before{};
  const bool quiet = ::tcgetattr(STDIN_FILENO, &before) == 0;
  if (quiet) {
    saved_terminal = before;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, restore_terminal_and_end);
    termios silent = before;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  // Only once echo is off, so nothing typed after the prompt shows.
  err << prompt << std::flush;
  const bool read = static_cast<bool>(std::getline(input.in, line));
  if (quiet) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
  }
  err << "\n";
  return read;
}

int hash_pin(PinInput input, std::ostream& out, std::ostream& err) {
  std::string pin;
  if (!read_line(input, "PIN (4 to 8 digits): ", err, pin)) {
    err << "brindle: no PIN was given\n";
    return 1;
  }
  if (!pin.empty() && pin.back() == '\r') pin.pop_back();
  if (!pin::well_formed(pin)) {
    err << "brindle: a PIN is 4 to 8 digits (0-9)\n";
    return 1;
  }
  if (input.terminal) {
    std::string again;
    if (!read_line(input, "The same PIN again: ", err, again) || again != pin) {
      err << "brindle: the two PINs differ\n";
      return 1;
    }
  }
  const pin::Hashed hashed = pin::hash_pin(pin);
  if (!hashed.error.empty()) {
    err << "brindle: the PIN could not be hashed\n";
    return 1;
  }
  out << hashed.phc << "\n";
  return 0;
}

}  // namespace

std::optional<int> run_admin_tool(const std::vector<std::string>& arguments, PinInput input,
                                  std::ostream& out, std::ostream& err) {
  const auto has = [&](const char* option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  };
  if (arguments.empty()) return std::nullopt;
  if (arguments.front() == "--check-policy") {
    if (arguments.size() > 2 || (arguments.size() == 2 && arguments[1].starts_with("-"))) {
      err << kCheckUsage << "\n";
      return 2;
    }
    return check_policy(arguments.size() == 2 ? std::filesystem::path(arguments[1])
                                              : policy::system_policy_file(),
                        out, err);
  }
  if (arguments.front() == "--hash-pin") {
    if (arguments.size() > 1) {
      err << kHashUsage << "\n";
      return 2;
    }
    return hash_pin(input, out, err);
  }
  // Anywhere else they are not understood with other options.
  if (has("--check-policy") || has("--hash-pin")) {
    err << kCheckUsage << "\n" << kHashUsage << "\n";
    return 2;
  }
  return std::nullopt;
}

std::optional<int> run_admin_tool(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return run_admin_tool(arguments, PinInput{std::cin, ::isatty(STDIN_FILENO) == 1}, std::cout,
                        std::cerr);
}

}  // namespace brindle::host
