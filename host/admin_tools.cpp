/*
 * Handles two command-line tasks that run instead of a normal start: reporting on a policy file
 * and turning a PIN into its hash. The argc/argv entry point gathers the arguments and standard
 * streams, and the other overload picks the task from the first argument. An empty result means
 * neither option was given; otherwise the number is 0 for success, 1 for a failed task or 2 for
 * wrong usage. Results go to out, while prompts, warnings and errors go to err, so redirected
 * output holds only the result.
 */
#include "host/admin_tools.hpp"

#include <algorithm>
#include <iostream>

#include "core/pin/pin_lock.hpp"
#include "core/policy/policy_file.hpp"
#include "core/store/path_text.hpp"
#include "host/admin_tools_platform.hpp"

namespace brindle::host {

namespace {

constexpr const char* kCheckUsage = "usage: brindle --check-policy [FILE]";
constexpr const char* kHashUsage = "usage: brindle --hash-pin < file-with-the-pin";

std::string shown(const std::optional<std::string>& value) {
  return value ? *value : "not set";
}

// Each state except applied returns 1 from inside the switch, so the report below it reads only an
// applied policy. Warnings are printed but leave the result at 0.
int check_policy(const std::filesystem::path& path, std::ostream& out, std::ostream& err) {
  const policy::Loaded loaded = policy::read_policy(path);
  const std::string file = path_text(path);
  switch (loaded.state) {
    case policy::State::absent:
      err << file << ": no such file\n";
      return 1;
    case policy::State::ignored:
      err << file << ": would be ignored: " << loaded.reason << "\n"
          << admin_platform::trusted_policy_help();
      return 1;
    case policy::State::invalid:
      for (const std::string& e : loaded.parsed.errors) err << file << ": " << e << "\n";
      for (const std::string& w : loaded.parsed.warnings) err << file << ": warning: " << w << "\n";
      err << file << ": not valid; until it is fixed, Brindle opens no site on any account, takes "
                     "no sites or PIN from parents, and starts in kiosk mode\n";
      return 1;
    case policy::State::applied:
      break;
  }
  const Policy& p = loaded.parsed.policy;
  out << file << ": valid\n";
  out << "sites: " << p.sites.size() << (p.local_sites ? " (parents may add their own)" : " (the list is locked)") << "\n";
  for (const Site& site : p.sites) out << "  " << site.domain << "  " << site.name << "  " << site.url << "\n";
  out << "local_sites: " << (p.local_sites ? "true" : "false") << "\n";
  out << "pin: " << (p.pin_hash ? "set by the policy" : "not set (each computer's parent sets one)") << "\n";
  out << "language: " << shown(p.language) << "\n";
  out << "theme: " << shown(p.theme) << "\n";
  out << "colours: " << shown(p.colours) << "\n";
  // Optional bool with three outcomes: the outer test asks whether it is set, the inner one reads
  // its value.
  out << "kiosk: " << (p.kiosk ? (*p.kiosk ? "true" : "false") : "not set") << "\n";
  for (const std::string& w : loaded.parsed.warnings) err << file << ": warning: " << w << "\n";
  // Root reads anything; the children's accounts may not, and would then
  // open no site.
  if (const auto why = admin_platform::unreadable_by_users(path)) {
    err << file << ": warning: " << *why << "; until then Brindle opens no site on other accounts\n";
  }
  return 0;
}

// Reads one line; on a terminal without echo, so the PIN is not shown.
bool read_line(PinInput input, const char* prompt, std::ostream& err, std::string& line) {
  // False when the input ends before any character; an empty line still counts as read.
  if (!input.terminal) return static_cast<bool>(std::getline(input.in, line));
  const bool read = admin_platform::read_unechoed_line(input.in, prompt, err, line);
  // The typed Enter is not echoed either, so the cursor must be moved off the prompt's line.
  err << "\n";
  return read;
}

int hash_pin(PinInput input, std::ostream& out, std::ostream& err) {
  std::string pin;
  if (!read_line(input, "PIN (4 to 8 digits): ", err, pin)) {
    err << "brindle: no PIN was given\n";
    return 1;
  }
  // getline removes only the line feed, so a file with CRLF endings yields "1234\r", which becomes
  // "1234" here.
  if (!pin.empty() && pin.back() == '\r') pin.pop_back();
  if (!pin::well_formed(pin)) {
    err << "brindle: a PIN is 4 to 8 digits (0-9)\n";
    return 1;
  }
  // Typing is invisible on a terminal, so a second entry catches slips; piped input is read once.
  if (input.terminal) {
    std::string again;
    if (!read_line(input, "The same PIN again: ", err, again) || again != pin) {
      err << "brindle: the two PINs differ\n";
      return 1;
    }
  }
  const auto hashed = pin::hash_pin(pin);
  if (!hashed) {
    err << "brindle: the PIN could not be hashed\n";
    return 1;
  }
  out << *hashed << "\n";
  return 0;
}

}  // namespace

std::optional<int> run_admin_tool(const std::vector<std::string>& arguments, PinInput input,
                                  std::ostream& out, std::ostream& err) {
  const auto has = [&](const char* option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  };
  // Must precede the front() calls below, which are undefined on an empty vector.
  if (arguments.empty()) return std::nullopt;
  if (arguments.front() == "--check-policy") {
    // A second argument starting with "-" is taken for an option; a file named that way can be
    // given as "./-name".
    if (arguments.size() > 2 || (arguments.size() == 2 && arguments[1].starts_with("-"))) {
      err << kCheckUsage << "\n";
      return 2;
    }
    return check_policy(arguments.size() == 2 ? path_from_text(arguments[1])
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
  // Skips the program name. A null entry becomes "", since building a std::string from a null
  // pointer is undefined.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return run_admin_tool(arguments, PinInput{std::cin, admin_platform::input_is_terminal()},
                        std::cout, std::cerr);
}

}  // namespace brindle::host
