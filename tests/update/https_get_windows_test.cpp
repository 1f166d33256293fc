// WinHTTP held to the rules of the libcurl version, against the Python HTTPS
// test servers that with_https_servers.py runs beside Wine.
#include "update/https_get.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "windows_support.hpp"

namespace brindle::update {
namespace {

using namespace test;
using std::chrono::seconds;

// Without the servers the tests are skipped, not failed: GTEST_SKIP leaves SetUp before the empty
// `servers` is used, and the test body does not run. The files are written into the servers' root
// anew for each test.
class WinHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    servers = test_servers();
    if (!servers) GTEST_SKIP() << "Run through with_https_servers.py, which starts the servers";
    write_file(servers->root / "hello.txt", "hello from the test server\n");
    // The size matters to the limit tests: 4000 bytes are over a cap of 1000 and take 20 seconds
    // at 200 bytes a second.
    write_file(servers->root / "latest.json", std::string(4000, 'n'));
  }

  // The deadline is a point in time, counted from this call, so options are made anew for each
  // request; shared ones would leave later requests less time. The floor of 64 bytes a second is
  // measured over one second, which keeps the slow case short.
  HttpsOptions options(size_t max_bytes = 1 << 20) const {
    HttpsOptions o;
    o.max_bytes = max_bytes;
    o.min_bytes_per_second = 64;
    o.low_speed_window = seconds(1);
    o.deadline = std::chrono::steady_clock::now() + seconds(20);
    return o;
  }

  // The result laid open for the checks: `error` is empty when there is a response, and `response`
  // is empty when there is an error, so a test can read either without asking first.
  struct Outcome {
    std::optional<HttpsResponse> response;
    std::string error;
  };
  static Outcome get(const std::string& url, const HttpsOptions& o) {
    Result<HttpsResponse> got = https_get(url, o);
    if (!got) return {std::nullopt, got.error()};
    return {std::move(*got), {}};
  }

  std::optional<TestServers> servers;
};

TEST_F(WinHttp, AnswersAndFollowsOnlyHttpsRedirects) {
  struct Case {
    std::string name, path;
    long status;       // 0: no response
    std::string text;  // the body, or the error
  };
  const Case cases[] = {
      {"a file", "/hello.txt", 200, "hello from the test server\n"},
      {"a missing file", "/missing.txt", 404, ""},
      {"redirect to https", "/to-https/hello.txt", 200, "hello from the test server\n"},
      {"a relative redirect", "/relative/hello.txt", 200, "hello from the test server\n"},
      {"redirect to http", "/to-http/hello.txt", 0,
       "The update server redirected to an address that is not https"},
      {"redirects without end", "/loop/0", 0,
       "Could not reach the update server: Maximum (5) redirects followed"},
  };
  for (const Case& c : cases) {
    // The assertion stops the test on a mismatch, and its message carries the error that came
    // instead of a response.
    const Outcome got = get(servers->url(c.path), options());
    ASSERT_EQ(got.response.has_value(), c.status != 0) << c.name << ": " << got.error;
    if (got.response) {
      EXPECT_EQ(got.response->status, c.status) << c.name;
      // Only a 200 has its body compared. A 404 is still a response and not an error, but what its
      // page says is left open.
      if (c.status == 200) {
        EXPECT_EQ(got.response->body, c.text) << c.name;
      }
    } else {
      EXPECT_EQ(got.error, c.text) << c.name;
    }
  }
  // An address that is plain http from the start is refused with the same words as a redirect to
  // one.
  EXPECT_EQ(
      get("http://localhost:" + std::to_string(servers->port) + "/hello.txt", options()).error,
      "The update server redirected to an address that is not https");
}

// The system decides whom to trust: an unknown authority, or a certificate
// for another name, ends the request before anything is read.
TEST_F(WinHttp, TheSystemChecksTheCertificate) {
  const Outcome unknown = get(servers->unknown_ca_url("/hello.txt"), options());
  EXPECT_FALSE(unknown.response);
  EXPECT_TRUE(unknown.error.starts_with("Could not reach the update server: ")) << unknown.error;

  const Outcome wrong_name = get(servers->wrong_name_url("/hello.txt"), options());
  EXPECT_FALSE(wrong_name.response);
  EXPECT_TRUE(wrong_name.error.starts_with("Could not reach the update server: "))
      << wrong_name.error;

  // A certificate file of our own is not how Windows is told whom to trust.
  HttpsOptions with_file = options();
  // The address is one that otherwise works, so the refusal can only come from `ca_file` being
  // set. The same request without it succeeds just below.
  with_file.ca_file = servers->ca;
  const Outcome refused = get(servers->url("/hello.txt"), with_file);
  EXPECT_FALSE(refused.response);
  EXPECT_TRUE(refused.error.starts_with("Could not reach the update server: ")) << refused.error;

  EXPECT_TRUE(get(servers->url("/hello.txt"), options()).response);
  // A refused connection is reported with the same opening words as a certificate failure.
  EXPECT_TRUE(get("https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json", options())
                  .error.starts_with("Could not reach the update server: "));
}

// Each case is built to run into one limit before the others. At 2 bytes a second the floor of 64
// is broken long before the 20 second deadline. At 200 the floor holds, but 4000 bytes need 20
// seconds and the deadline comes after 3.
TEST_F(WinHttp, SizeSpeedAndTimeLimits) {
  SilentServer silent;
  struct Case {
    std::string name, url;
    size_t max_bytes;
    int deadline_seconds;
    std::string error;  // the error begins so
  };
  const Case cases[] = {
      {"endless", servers->url("/hello.txt?endless"), 1 << 20, 20,
       "The update server sent more data than an update may hold"},
      {"announced larger than the cap", servers->url("/latest.json"), 1000, 20,
       "The update server sent more data than an update may hold"},
      {"cut short", servers->url("/latest.json?cut=100"), 1 << 20, 20,
       "The download stopped before the end: "},
      {"2 bytes a second", servers->url("/latest.json?rate=2"), 1 << 20, 20,
       "The update server is sending too slowly"},
      {"above the floor but never done", servers->url("/latest.json?rate=200"), 1 << 20, 3,
       "The update server took too long to answer"},
      {"a server that never answers", silent.url("/latest.json"), 1 << 20, 3,
       "The update server took too long to answer"},
  };
  for (const Case& c : cases) {
    HttpsOptions o = options(c.max_bytes);
    // Replaces the 20 seconds that options() gave, counted from just before this request.
    o.deadline = std::chrono::steady_clock::now() + seconds(c.deadline_seconds);
    const Outcome got = get(c.url, o);
    EXPECT_FALSE(got.response) << c.name;
    // Only the beginning is compared, since the error for a download cut short goes on with
    // details after the colon.
    EXPECT_TRUE(got.error.starts_with(c.error)) << c.name << ": " << got.error;
  }
}

// The silent server would hold the request until its 20 second deadline. The flag is raised after
// 300 ms, and the exact error shows that the stop ended the wait and not the deadline.
TEST_F(WinHttp, ClosingTheProgramStopsTheWait) {
  SilentServer silent;
  // Atomic because the closer thread writes it while the request is waiting and asking `stopping`.
  std::atomic<bool> closing = false;
  HttpsOptions o = options();
  o.stopping = [&closing] { return closing.load(); };
  std::thread closer([&closing] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    closing = true;
  });
  const Outcome got = get(silent.url("/latest.json"), o);
  // Joined before `closing` leaves scope, as the thread holds a reference to it; destroying a
  // thread that is still joinable would also end the whole test program.
  closer.join();
  EXPECT_EQ(got.error, "The update was stopped because the program is closing");
}

// A package goes to its file as it arrives, and the share received is told
// along the way, up to the whole.
TEST_F(WinHttp, WritesTheBodyToAFileAndTellsTheProgress) {
  const std::string body = fixture("large");
  write_file(servers->root / "large", body);
  TempDir dir;
  const fs::path target = dir.path() / "download";
  // CREATE_NEW fails if the file is already there, so what is read back can only come from this
  // download. The share mode of 0 keeps others from opening it while the handle is open.
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HttpsOptions o = options();
  o.body_file = {reinterpret_cast<std::intptr_t>(file)};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
  o.progress = [&told](std::uint64_t received, std::uint64_t total) {
    told.emplace_back(received, total);
  };
  // In three pieces a second apart, so shares between the ends are seen.
  const Outcome got = get(servers->url("/large?rate=" + std::to_string(body.size() / 3 + 1)), o);
  // Closed before the assertions, which may leave the test early, and before read_file, which
  // could not open the file while this unshared handle exists.
  CloseHandle(file);
  ASSERT_TRUE(got.response) << got.error;
  EXPECT_EQ(got.response->status, 200);
  EXPECT_TRUE(got.response->body.empty());
  EXPECT_EQ(read_file(target), body);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), std::make_pair(std::uint64_t{body.size()}, std::uint64_t{body.size()}));
  // The rate is a third rounded down plus one, so the rest does not become a fourth piece: 100
  // bytes go as 34, 34 and 32. At least one report must then lie strictly between nothing and the
  // whole.
  bool between = false;
  for (size_t i = 1; i < told.size(); ++i) {
    EXPECT_GE(told[i].first, told[i - 1].first) << "never backwards";
    between = between || (told[i].first > 0 && told[i].first < body.size());
  }
  EXPECT_TRUE(between);
}

}  // namespace
}  // namespace brindle::update
