/*
 * Helpers for the updater tests on POSIX systems. Outside tools (minisign, openssl, a Python
 * server) are started through one spawn function: the signing and certificate helpers wait for the
 * tool and throw when it fails, while the HTTPS server keeps running until its object is
 * destroyed. Keys, signatures and certificates are passed between the tools as files in a folder
 * the caller gives. The remaining helpers open sockets on the loopback address or record what a
 * folder holds.
 */
#include "test_support.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace brindle::update::test {
namespace {

// Starts a program, looked up in PATH, without waiting; the caller must reap the returned pid.
// Input and errors go to /dev/null, and so does output when `stdout_fd` is negative.
pid_t spawn(const std::vector<std::string>& argv, int stdout_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers borrow from `argv`, which outlives the call; posix_spawnp wants them non-const,
  // and a null at the end.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

// Needs at least two arguments, since the message names the second.
void must_run(const std::vector<std::string>& argv) {
  if (run(argv) != 0) throw std::runtime_error("failed: " + argv[0] + " " + argv[1]);
}

}  // namespace

int run(const std::vector<std::string>& argv) {
  pid_t pid = spawn(argv, -1);
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal has no exit status and gives -1, so it never passes for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Maps each entry below `root` to its mode in octal plus a file's content or a link's target, so
// comparing two snapshots shows a change in any of these.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    // lstat describes a link itself and not what it points to, so a dangling link is recorded too.
    lstat(entry.path().c_str(), &st);
    std::ostringstream what;
    what << std::oct << st.st_mode << ' ';
    if (S_ISREG(st.st_mode)) what << read_file(entry.path());
    if (S_ISLNK(st.st_mode)) what << fs::read_symlink(entry.path()).string();
    entries[fs::relative(entry.path(), root).string()] = what.str();
  }
  return entries;
}

MinisignKey make_minisign_key(const fs::path& dir, const std::string& name) {
  MinisignKey key{dir / (name + ".pub"), dir / (name + ".key"), {}};
  // -W makes a key without a password; the tool could not ask for one with its input at /dev/null.
  must_run({BRINDLE_MINISIGN, "-G", "-W", "-p", key.public_file, "-s", key.secret_file});
  // Encodes the whole public key file, comment line included, not only the key in it.
  key.public_base64 = base64_encode(read_file(key.public_file));
  return key;
}

std::string minisign_sign(const MinisignKey& key, const fs::path& file, bool legacy,
                          const std::string& trusted_comment) {
  fs::path sig = file.string() + ".minisig";
  std::vector<std::string> argv = {BRINDLE_MINISIGN, "-S", "-s", key.secret_file, "-m", file,
                                   "-x", sig, "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  must_run(argv);
  return read_file(sig);
}

std::optional<bool> minisign_tool_accepts(const fs::path& public_file, const fs::path& file,
                                          const std::string& sig_text) {
  fs::path sig = file.string() + ".checked.minisig";
  write_file(sig, sig_text);
  // The exit status is the verdict. This version always has one; a tool that cannot start makes
  // run() throw.
  return run({BRINDLE_MINISIGN, "-V", "-q", "-p", public_file, "-m", file, "-x", sig}) == 0;
}

OpenedFile::OpenedFile(const fs::path& path)
    : file_{::open(path.c_str(), O_RDONLY | O_CLOEXEC)} {
  if (!file_.is_open()) throw std::runtime_error("cannot open " + path.string());
}

OpenedFile::~OpenedFile() { ::close(static_cast<int>(file_.native)); }

TestCertificates make_test_certificates(const fs::path& dir, const std::string& ca_name) {
  TestCertificates certs{dir / (ca_name + ".pem"), dir / "server.pem", dir / "server.key"};
  fs::path ca_key = dir / (ca_name + ".key");
  fs::path csr = dir / "server.csr";
  fs::path ext = dir / "server.ext";
  write_file(ext, "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  must_run({BRINDLE_OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt",
            "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", ca_key, "-out", certs.ca,
            "-days", "2", "-subj", "/CN=" + ca_name, "-addext",
            "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
  must_run({BRINDLE_OPENSSL, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", certs.server_key, "-out", csr, "-subj", "/CN=127.0.0.1"});
  must_run({BRINDLE_OPENSSL, "x509", "-req", "-in", csr, "-CA", certs.ca, "-CAkey", ca_key,
            "-CAcreateserial", "-out", certs.server_cert, "-days", "2", "-extfile", ext});
  return certs;
}

// The server prints its port as its first line. Reading up to the newline therefore also waits
// until it has started.
HttpsServer::HttpsServer(const fs::path& root, const TestCertificates& certs) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_ = spawn({BRINDLE_PYTHON, BRINDLE_TEST_SCRIPTS "/https_server.py", "--root", root,
                "--cert", certs.server_cert, "--key", certs.server_key},
               fds[1]);
  // With the parent's write end closed, a server that dies early ends the read loop; otherwise the
  // read would wait forever. The empty line then gives port 0 and the exception below.
  close(fds[1]);
  std::string line;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) throw std::runtime_error("the test HTTPS server did not start");
}

HttpsServer::~HttpsServer() {
  kill(pid_, SIGTERM);
  int status = 0;
  // Reaps the child, so no zombie is left and the server is gone when the destructor returns.
  waitpid(pid_, &status, 0);
}

std::string HttpsServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port is still 0 here, which lets the system pick a free one; getsockname then tells which.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);  // nothing listens there now
  return ntohs(addr.sin_port);
}

}  // namespace brindle::update::test

namespace brindle::update::test {

// Listens without ever calling accept. A client connects, then waits for an answer to its TLS
// greeting until its own limits end the wait.
SilentServer::SilentServer() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socket_ = fd;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The kernel completes the connections; nobody ever reads or answers.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("the silent server did not start");
  port_ = ntohs(addr.sin_port);
}

SilentServer::~SilentServer() { close(static_cast<int>(socket_)); }

std::string SilentServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace brindle::update::test
