#include "update/https_get.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>

#include "core/errors/status.hpp"

namespace brindle::update {
namespace {

struct Sink {
  std::string body;
  size_t received = 0;
  size_t max_bytes = 0;
  bool too_large = false;
  const HttpsOptions* options = nullptr;
  bool past_deadline = false;
  bool stopped = false;
  Status write_error;  // why the body could not be stored
  // Thrown inside a callback; carried past curl's C code and thrown again.
  std::exception_ptr failure;
};

// Called by curl often during a transfer and about once a second while it
// waits for the server.
int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* sink = static_cast<Sink*>(user);
  try {
    if (sink->options->progress && dlnow >= 0 && dltotal >= 0)
      sink->options->progress(static_cast<std::uint64_t>(dlnow), static_cast<std::uint64_t>(dltotal));
    if (sink->options->stopping && sink->options->stopping()) {
      sink->stopped = true;
      return 1;
    }
  } catch (...) {
    sink->failure = std::current_exception();
    return 1;
  }
  if (std::chrono::steady_clock::now() >= sink->options->deadline) {
    sink->past_deadline = true;
    return 1;
  }
  return 0;
}

// What is left until the deadline, for curl's own timer; 0 means none.
long milliseconds_left(std::chrono::steady_clock::time_point deadline) {
  if (deadline == std::chrono::steady_clock::time_point::max()) return 0;
  // Rounded up: a limit a fraction short of the deadline would end the
  // transfer before it, and the answer would not say the deadline passed.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                           std::chrono::steady_clock::now());
  return std::max<long>(1, static_cast<long>(left.count()));
}

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->received + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  sink->received += n;
  try {
    if (sink->options->body_file.is_open()) {
      sink->write_error = write_all(sink->options->body_file, {data, n});
      return sink->write_error ? 0 : n;
    }
    sink->body.append(data, n);
  } catch (...) {
    sink->failure = std::current_exception();
    return 0;
  }
  return n;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether curl ended the transfer on the whole-transfer limit it was given
// (and not on the connect limit or the speed floor), judged by its own clock.
bool ran_out_of_time(CURL* h, long timeout_ms) {
  curl_off_t micros = 0;
  return timeout_ms > 0 && curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &micros) == CURLE_OK &&
         micros / 1000 + 1 >= timeout_ms;
}

// Whether the secure connection to the server was made.
bool connected(CURL* h) {
  curl_off_t micros = 0;
  return curl_easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &micros) == CURLE_OK && micros > 0;
}

}  // namespace

Result<HttpsResponse> https_get(const std::string& url, const HttpsOptions& options) {
  init_curl_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Result<HttpsResponse>::failure("The network library could not be started");
  CURL* h = curl.get();
  Sink sink;
  sink.max_bytes = options.max_bytes;
  sink.options = &options;
  char curl_error[CURL_ERROR_SIZE] = {};
  std::string ca_file = options.ca_file.string();

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty()) {
    curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  // No signals: this runs on a worker thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A server that stops or trickles, or a transfer past its deadline, ends
  // the transfer, so a task never waits for days; the progress callback also
  // ends it when the program closes.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.min_bytes_per_second);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_window.count()));
  const long timeout_ms = milliseconds_left(options.deadline);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_error);

  CURLcode rc = curl_easy_perform(h);
  if (sink.failure) std::rethrow_exception(sink.failure);
  if (rc != CURLE_OK) {
    std::string error;
    if (sink.stopped) {
      error = "The update was stopped because the program is closing";
    } else if (sink.past_deadline ||
               (rc == CURLE_OPERATION_TIMEDOUT &&
                (std::chrono::steady_clock::now() >= options.deadline ||
                 ran_out_of_time(h, timeout_ms)))) {
      error = "The update server took too long to answer";
    } else if (rc == CURLE_OPERATION_TIMEDOUT && connected(h)) {
      error = "The update server is sending too slowly";
    } else if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      error = "The update server sent more data than an update may hold";
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
      error = "The update server redirected to an address that is not https";
    } else if (sink.write_error) {
      error = "Could not store the download: " + *sink.write_error;
    } else if (rc == CURLE_PARTIAL_FILE) {
      // The server was reached and began to send, then closed too early.
      error = std::string("The download stopped before the end: ") +
              (curl_error[0] ? curl_error : curl_easy_strerror(rc));
    } else {
      error = std::string("Could not reach the update server: ") +
              (curl_error[0] ? curl_error : curl_easy_strerror(rc));
    }
    return Result<HttpsResponse>::failure(std::move(error));
  }
  HttpsResponse response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(sink.body);
  return response;
}

}  // namespace brindle::update
