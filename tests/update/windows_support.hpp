#pragma once
// What the Windows updater tests share besides fixtures.hpp: the HTTPS test
// servers that with_https_servers.py runs on Linux beside Wine, and their
// authority, which this user trusts while the test program runs (from its
// start: the system reads its trusted authorities once per program).

#include <windows.h>
// After windows.h:
#include <wincrypt.h>

#include <optional>
#include <string>
#include <string_view>

#include "fixtures.hpp"

namespace brindle::update::test {

struct TestServers {
  int port = 0;             // its certificate names localhost
  int wrong_name_port = 0;  // its certificate names another host
  int unknown_ca_port = 0;  // an authority nobody trusts signed its certificate
  fs::path root;            // the folder both serve
  fs::path ca;              // the authority that signed both certificates
  // Wine matches a certificate's names and not its addresses: localhost.
  std::string url(std::string_view path) const;
  std::string wrong_name_url(std::string_view path) const;
  std::string unknown_ca_url(std::string_view path) const;
};

// nullopt when the program runs without with_https_servers.py.
std::optional<TestServers> test_servers();

// Conversions for the tests' own texts, which are valid; throw if not.
std::string utf8(std::wstring_view text);
std::wstring utf16(std::string_view text);

// Whether the file can be opened as the access and sharing given allow;
// the error (ERROR_SHARING_VIOLATION when another handle forbids it) if not.
DWORD open_error(const fs::path& path, DWORD access, DWORD share);

}  // namespace brindle::update::test
