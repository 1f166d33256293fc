#pragma once
// What the Linux updater tests share besides fixtures.hpp: the real
// minisign and openssl tools, and a local HTTPS server with a certificate
// made at test time.

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures.hpp"

namespace brindle::update::test {

// Runs a program without a shell; its exit status. Output goes to /dev/null.
int run(const std::vector<std::string>& argv);

// Every entry below root with its kind, permissions and content, to compare
// a folder before and after.
std::map<std::string, std::string> snapshot(const fs::path& root);

struct MinisignKey {
  fs::path public_file;
  fs::path secret_file;
  std::string public_base64;  // the public-key file as the updater takes it
};
MinisignKey make_minisign_key(const fs::path& dir, const std::string& name);

// The text of the .minisig file that the minisign tool writes for file.
std::string minisign_sign(const MinisignKey& key, const fs::path& file, bool legacy = false,
                          const std::string& trusted_comment = "timestamp:1700000000\tfile:package");

struct TestCertificates {
  fs::path ca;  // trust this to accept the server
  fs::path server_cert;
  fs::path server_key;
};
TestCertificates make_test_certificates(const fs::path& dir, const std::string& ca_name);

// The HTTPS file server of https_server.py, serving root on 127.0.0.1.
class HttpsServer {
 public:
  HttpsServer(const fs::path& root, const TestCertificates& certs);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;
  std::string url(std::string_view path) const;
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace brindle::update::test
