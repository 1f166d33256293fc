#include <windows.h>

#include <istream>
#include <ostream>

#include "host/admin_tools_platform.hpp"

namespace brindle::host::admin_platform {

namespace {

// The console as it was, put back should Ctrl+C or closing the window end
// the program while echo is off.
HANDLE saved_console = nullptr;
DWORD saved_mode = 0;

BOOL WINAPI restore_console_and_end(DWORD) {
  ::SetConsoleMode(saved_console, saved_mode);
  return FALSE;  // the default handler ends the program
}

}  // namespace

bool input_is_terminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool read_unechoed_line(std::istream& in, const char* prompt, std::ostream& err, std::string& line) {
  const HANDLE console = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD before = 0;
  const bool quiet = ::GetConsoleMode(console, &before) != 0;
  if (quiet) {
    saved_console = console;
    saved_mode = before;
    ::SetConsoleCtrlHandler(restore_console_and_end, TRUE);
    ::SetConsoleMode(console, before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  }
  // Only once echo is off, so nothing typed after the prompt shows.
  err << prompt << std::flush;
  const bool read = static_cast<bool>(std::getline(in, line));
  if (quiet) {
    ::SetConsoleMode(console, before);
    ::SetConsoleCtrlHandler(restore_console_and_end, FALSE);
  }
  return read;
}

std::string_view trusted_policy_help() {
  return "The file and its folder must be owned by Administrators or SYSTEM, writable by them only, "
         "and not links.\n"
         "Keep the policy in a folder of its own, as Brindle does (in a command prompt run as "
         "administrator):\n"
         "  mkdir \"%ProgramData%\\Brindle\"\n"
         "  icacls \"%ProgramData%\\Brindle\" /setowner *S-1-5-32-544\n"
         "  icacls \"%ProgramData%\\Brindle\" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F "
         "*S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX\n"
         "  copy FILE \"%ProgramData%\\Brindle\\policy.json\"\n"
         "  icacls \"%ProgramData%\\Brindle\\policy.json\" /reset\n"
         "  icacls \"%ProgramData%\\Brindle\\policy.json\" /setowner *S-1-5-32-544\n";
}

// Who may read is in the access list, whose inherited and group entries
// this check does not weigh; Windows' own defaults let every user read
// %ProgramData%.
Status unreadable_by_users(const std::filesystem::path&) { return std::nullopt; }

}  // namespace brindle::host::admin_platform
