/*
 * Backs the updater's network and file tests on Windows. The HTTPS server ports and paths come
 * from environment variables, and the same variables decide whether a test authority is put into
 * the current user's root store. That step is registered while globals are initialized, so
 * googletest runs it before the first test and undoes it after the last. Sockets on the loopback
 * address and plain file handles supply the failure cases: a refused connection, a peer that never
 * answers, a file held open.
 */
#include "windows_support.hpp"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdexcept>
#include <vector>

#include "host/windows/utf16.hpp"

namespace brindle::update::test {
namespace {

std::optional<std::string> environment(const wchar_t* name) {
  // 32768 holds the longest value Windows allows, 32767 characters, plus the terminator. On
  // success n leaves the terminator out; if the buffer were too small, n would be the size needed,
  // hence the n >= size test. An unset and an empty variable both give 0 and so nullopt.
  std::wstring value(32768, L'\0');
  const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  if (n == 0 || n >= value.size()) return std::nullopt;
  value.resize(n);
  return utf8(value);
}

struct Winsock {
  Winsock() {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  }
  ~Winsock() { WSACleanup(); }
};

// The local static starts Winsock on the first call only and cleans up at program exit, so each
// socket user can call this freely.
void start_winsock() { static Winsock winsock; }

// The caller must close the returned store.
HCERTSTORE user_roots() {
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (!store) throw std::runtime_error("cannot open this user's trusted roots");
  return store;
}

}  // namespace

std::string utf8(std::wstring_view text) {
  auto converted = brindle::windows::to_utf8(text);
  if (!converted) throw std::runtime_error("not valid UTF-16");
  return *converted;
}

std::wstring utf16(std::string_view text) {
  auto converted = brindle::windows::to_utf16(text);
  if (!converted) throw std::runtime_error("not valid UTF-8: " + std::string(text));
  return *converted;
}

std::string TestServers::url(std::string_view path) const {
  return "https://localhost:" + std::to_string(port) + std::string(path);
}

std::string TestServers::wrong_name_url(std::string_view path) const {
  return "https://localhost:" + std::to_string(wrong_name_port) + std::string(path);
}

std::string TestServers::unknown_ca_url(std::string_view path) const {
  return "https://localhost:" + std::to_string(unknown_ca_port) + std::string(path);
}

std::optional<TestServers> test_servers() {
  const auto port = environment(L"BRINDLE_TEST_HTTPS_PORT");
  const auto wrong = environment(L"BRINDLE_TEST_HTTPS_WRONG_NAME_PORT");
  const auto unknown = environment(L"BRINDLE_TEST_HTTPS_UNKNOWN_CA_PORT");
  const auto root = environment(L"BRINDLE_TEST_HTTPS_ROOT");
  const auto ca = environment(L"BRINDLE_TEST_HTTPS_CA");
  // All five variables or nothing: a partial set counts as no servers. A port that is not a number
  // makes std::stoi throw instead.
  if (!port || !wrong || !unknown || !root || !ca) return std::nullopt;
  return TestServers{std::stoi(*port), std::stoi(*wrong), std::stoi(*unknown), utf16(*root),
                     utf16(*ca)};
}

namespace {

// This user trusts the test authority from the program's start to its end.
class TrustTheTestAuthority : public ::testing::Environment {
 public:
  void SetUp() override {
    const auto servers = test_servers();
    if (!servers) return;
    const std::string text = read_file(servers->ca);
    DWORD size = 0;
    // With a null buffer this call only reports the decoded size; the second call fills der.
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()),
                              CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
      throw std::runtime_error("not a PEM certificate: " + servers->ca.string());
    std::vector<BYTE> der(size);
    CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER,
                         der.data(), &size, nullptr, nullptr);
    // A context of its own, apart from the store, which is written out when
    // committed.
    added_ = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
    HCERTSTORE store = user_roots();
    // The chain stops at the first failure, and its result is kept so that the store is closed
    // before the throw. Replacing an existing entry lets a certificate left by an aborted run
    // pass.
    const BOOL added =
        added_ &&
        CertAddCertificateContextToStore(store, added_, CERT_STORE_ADD_REPLACE_EXISTING, nullptr) &&
        CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    CertCloseStore(store, 0);
    if (!added) throw std::runtime_error("cannot trust the test authority");
  }

  void TearDown() override {
    if (!added_) return;
    HCERTSTORE store = user_roots();
    // Deletion needs the store's own context, and added_ is a separate one, so the match is looked
    // up first.
    if (PCCERT_CONTEXT stored = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                           CERT_FIND_EXISTING, added_, nullptr))
      CertDeleteCertificateFromStore(stored);  // frees stored
    CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    CertCloseStore(store, 0);
    CertFreeCertificateContext(added_);
    added_ = nullptr;
  }

 private:
  // Owned from SetUp to TearDown; null means there is nothing to remove.
  PCCERT_CONTEXT added_ = nullptr;
};

// googletest takes ownership of the object. The variable exists only so that its initializer runs
// before main.
[[maybe_unused]] ::testing::Environment* const trust_the_test_authority =
    ::testing::AddGlobalTestEnvironment(new TrustTheTestAuthority);

}  // namespace

DWORD open_error(const fs::path& path, DWORD access, DWORD share) {
  HANDLE file = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // The error is read at once, before another call can overwrite it.
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return ERROR_SUCCESS;
}

// Shares reading only: while this object lives, opening the file for writing or deletion fails
// with a sharing violation.
OpenedFile::OpenedFile(const fs::path& path)
    : file_{reinterpret_cast<std::intptr_t>(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                        nullptr, OPEN_EXISTING,
                                                        FILE_ATTRIBUTE_NORMAL, nullptr))} {
  if (!file_.is_open()) throw std::runtime_error("cannot open " + path.string());
}

OpenedFile::~OpenedFile() { CloseHandle(reinterpret_cast<HANDLE>(file_.native)); }

// Gives no verdict here, which differs from false, a refusal.
std::optional<bool> minisign_tool_accepts(const fs::path&, const fs::path&, const std::string&) {
  return std::nullopt;
}

// Binding to port 0 makes the system pick a free port, which getsockname then reads back.
int closed_port() {
  start_winsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  bind(s, reinterpret_cast<sockaddr*>(&addr), len);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  closesocket(s);  // nothing listens there now
  // The port is in network byte order: without ntohs, 8080 (0x1F90) would read as 36895 (0x901F)
  // on a little-endian machine.
  return ntohs(addr.sin_port);
}

// A client's connect succeeds from the listen queue, but its TLS handshake gets no reply, so only
// the client's own timeout ends the wait.
SilentServer::SilentServer() {
  start_winsock();
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  socket_ = static_cast<std::intptr_t>(s);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof addr;
  // The system completes the connections; nobody ever reads or answers.
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      listen(s, 16) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("the silent server did not start");
  port_ = ntohs(addr.sin_port);
}

SilentServer::~SilentServer() { closesocket(static_cast<SOCKET>(socket_)); }

std::string SilentServer::url(std::string_view path) const {
  // The numeric address matches the IPv4 socket, whereas localhost may resolve to ::1 first. No
  // certificate is ever presented, so the name need not match one.
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace brindle::update::test
