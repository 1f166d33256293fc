/*
 * Reads a line from the terminal without showing it, and judges from permission bits whether other
 * users can reach a policy file. read_unechoed_line stores the terminal's settings in a global
 * before it installs the signal handlers, since a handler receives only the signal number and must
 * find them there.
 */
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <istream>
#include <ostream>

#include "host/admin_tools_platform.hpp"

namespace brindle::host::admin_platform {

namespace {

// The terminal as it was, put back should Ctrl+C or a hang-up end the
// program while echo is off.
termios saved_terminal{};

extern "C" void restore_terminal_and_end(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
  // With the default action back, the raised signal ends the process itself, so a waiting shell
  // sees the signal as the cause.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

bool input_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

bool read_unechoed_line(std::istream& in, const char* prompt, std::ostream& err, std::string& line) {
  termios before{};
  // Fails when standard input is no terminal; the line is then read plainly and no handler is
  // touched.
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
  const bool read = static_cast<bool>(std::getline(in, line));
  if (quiet) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &before);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
  }
  return read;
}

std::string_view trusted_policy_help() {
  return "The file and its folder must be owned by root, writable by root only, and not links.\n"
         "Keep the policy in a folder of its own, as Brindle does:\n"
         "  sudo install -d -o root -g root -m 755 /etc/brindle\n"
         "  sudo install -o root -g root -m 644 FILE /etc/brindle/policy.json\n";
}

Status unreadable_by_users(const std::filesystem::path& file) {
  struct stat st {};
  // A bare "policy.json" has an empty parent, which stat would refuse, so "." stands in.
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  // Others need the folder's execute bit to reach names inside: 750 is reported, 755 passes.
  if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) {
    return "other users cannot look into its folder (make the folder 755)";
  }
  if (::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IROTH) == 0) {
    return "other users cannot read it (make it 644)";
  }
  return std::nullopt;
}

}  // namespace brindle::host::admin_platform
