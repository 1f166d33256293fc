// One HTTPS GET through the system's WinHTTP, with the rules and messages of
// the libcurl version (https_get.cpp): the system checks the certificate and
// the host name, redirects are followed here, one by one, so each is held to
// https and counted, and the clock is watched here (the deadline, the speed
// floor, the program closing), which is why WinHTTP runs asynchronously: a
// request that waits can be ended at any moment by closing it.

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "core/errors/status.hpp"
#include "core/url/url.hpp"
#include "update/https_get.hpp"
#include "host/windows/utf16.hpp"
#include "update/windows_error.hpp"

namespace brindle::update {
namespace {

using Clock = std::chrono::steady_clock;

// As the libcurl version: at most five redirects, a connection made within
// 30 seconds, the speed judged over up to the last five seconds.
constexpr int kMaxRedirects = 5;
constexpr auto kConnectTimeout = std::chrono::seconds(30);
constexpr auto kSpeedSpan = std::chrono::seconds(5);
// How often the clock, the program's closing and the progress are looked at
// while WinHTTP works.
constexpr auto kTick = std::chrono::milliseconds(200);
constexpr DWORD kReadBlock = 64 * 1024;

// What WinHTTP reports from its own threads to the one that waits.
struct Completion {
  enum class Kind { sent, headers, data_available, read, failed };
  Kind kind = Kind::failed;
  DWORD value = 0;  // the bytes available or read; the error when failed
};

// Shared with WinHTTP's callbacks, which hold it until the request's handle
// is gone: an answer may come after the waiting thread has given up.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<Completion> completion;
  DWORD certificate_flags = 0;  // why the system refused the certificate
  std::vector<char> buffer = std::vector<char>(kReadBlock);  // WinHTTP reads into it
};

using SharedBox = std::shared_ptr<Shared>;

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  if (context == 0) return;  // the session's and the connection's own handles
  auto* box = reinterpret_cast<SharedBox*>(context);
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    delete box;  // the last call for this request
    return;
  }
  Shared& shared = **box;
  Completion done;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      done.kind = Completion::Kind::sent;
      break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      done.kind = Completion::Kind::headers;
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      done.kind = Completion::Kind::data_available;
      done.value = *static_cast<const DWORD*>(info);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      done.kind = Completion::Kind::read;
      done.value = length;
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      done.kind = Completion::Kind::failed;
      done.value = static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError;
      break;
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE: {
      std::lock_guard lock(shared.mutex);
      shared.certificate_flags = *static_cast<const DWORD*>(info);
      return;
    }
    default:
      return;
  }
  {
    std::lock_guard lock(shared.mutex);
    shared.completion = done;
  }
  shared.changed.notify_all();
}

struct Handle {
  HINTERNET h = nullptr;
  Handle() = default;
  explicit Handle(HINTERNET handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  void close() {
    if (h) WinHttpCloseHandle(h);
    h = nullptr;
  }
};

std::string certificate_reason(DWORD flags) {
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED)
    return "The server's certificate has been revoked";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA)
    return "The server's certificate is not signed by a trusted authority";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID)
    return "The server's certificate does not name the server";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID)
    return "The server's certificate has expired or is not valid yet";
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED)
    return "The server's certificate could not be checked for revocation";
  return "The server's certificate is not valid";
}

// The words for a WinHTTP error: ours for the usual ones, so they read the
// same on every system, else the system's.
std::string reason(DWORD code, DWORD certificate_flags) {
  switch (code) {
    case ERROR_WINHTTP_SECURE_FAILURE:
      return certificate_reason(certificate_flags);
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      return certificate_reason(WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA);
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      return certificate_reason(WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID);
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
      return certificate_reason(WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID);
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      return certificate_reason(WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED);
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
      return certificate_reason(0);
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "The secure connection could not be made";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "Could not connect to the server";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "Could not resolve the server's name";
    case ERROR_WINHTTP_TIMEOUT:
      return "The operation timed out";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "The connection to the server was broken";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "The server's answer could not be read";
    default:
      return windows::error_text(code, GetModuleHandleW(L"winhttp.dll"));
  }
}

// The speed floor as libcurl keeps it: the speed over up to the last few
// seconds, and how long it has been below the floor.
class SpeedFloor {
 public:
  void restart(Clock::time_point now) {
    samples_.assign(1, {now, 0});
    slow_since_.reset();
  }

  bool too_slow(Clock::time_point now, std::uint64_t received, const HttpsOptions& options) {
    if (now - samples_.back().first >= std::chrono::seconds(1)) samples_.push_back({now, received});
    while (samples_.size() > 1 && now - samples_[1].first >= kSpeedSpan) samples_.pop_front();
    const auto [since, then] = samples_.front();
    const double seconds = std::chrono::duration<double>(now - since).count();
    if (seconds <= 0) return false;
    const double speed = static_cast<double>(received - then) / seconds;
    if (speed >= static_cast<double>(options.min_bytes_per_second)) {
      slow_since_.reset();
      return false;
    }
    if (!slow_since_) slow_since_ = now;
    return now - *slow_since_ >= options.low_speed_window;
  }

 private:
  std::deque<std::pair<Clock::time_point, std::uint64_t>> samples_;
  std::optional<Clock::time_point> slow_since_;
};

class Transfer {
 public:
  Transfer(const HttpsOptions& options, std::string& error) : options_(options), error_(error) {}

  std::optional<HttpsResponse> get(const std::string& address);

 private:
  enum class Phase { connecting, answering, body };

  // Asks WinHTTP for the next step and waits for it, keeping the rules
  // meanwhile; nullopt with error_ set when the transfer ends instead.
  std::optional<Completion> await(Phase phase, const std::function<BOOL()>& ask);
  // Why the transfer ends now, if it does.
  Status broken_rule(Clock::time_point now, Phase phase);
  bool take(DWORD bytes, HttpsResponse& response);
  void tell_progress();

  const HttpsOptions& options_;
  std::string& error_;
  SharedBox shared_;
  Clock::time_point hop_start_;
  SpeedFloor speed_;
  std::uint64_t received_ = 0;
  std::uint64_t total_ = 0;  // the body's announced size, 0 when not said
};

Status Transfer::broken_rule(Clock::time_point now, Phase phase) {
  tell_progress();
  if (options_.stopping && options_.stopping())
    return "The update was stopped because the program is closing";
  if (now >= options_.deadline) return "The update server took too long to answer";
  if (phase == Phase::connecting && now - hop_start_ >= kConnectTimeout)
    return "Could not reach the update server: Connection timed out after " +
           std::to_string(kConnectTimeout.count()) + " seconds";
  if (phase != Phase::connecting && speed_.too_slow(now, received_, options_))
    return "The update server is sending too slowly";
  return std::nullopt;
}

void Transfer::tell_progress() {
  if (options_.progress) options_.progress(received_, total_);
}

std::optional<Completion> Transfer::await(Phase phase, const std::function<BOOL()>& ask) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->completion.reset();
  }
  // The answer may come at once, from inside the call.
  if (!ask()) {
    const DWORD code = GetLastError();
    error_ = "Could not reach the update server: " + reason(code, 0);
    return std::nullopt;
  }
  for (;;) {
    std::optional<Completion> done;
    {
      std::unique_lock lock(shared_->mutex);
      shared_->changed.wait_for(lock, kTick, [this] { return shared_->completion.has_value(); });
      done = shared_->completion;
    }
    if (done && done->kind == Completion::Kind::failed) {
      DWORD flags = 0;
      {
        std::lock_guard lock(shared_->mutex);
        flags = shared_->certificate_flags;
      }
      // Broken off once the body had begun: the server was reached.
      error_ = (phase == Phase::body && received_ > 0 ? "The download stopped before the end: "
                                                      : "Could not reach the update server: ") +
               reason(done->value, flags);
      return std::nullopt;
    }
    // Looked at after every step too, so a fast transfer is also stopped.
    // Closing the request, as the caller does then, ends what WinHTTP does.
    if (auto broken = broken_rule(Clock::now(), phase)) {
      error_ = *broken;
      return std::nullopt;
    }
    if (done) return done;
  }
}

bool Transfer::take(DWORD bytes, HttpsResponse& response) {
  if (received_ + bytes > options_.max_bytes) {
    error_ = "The update server sent more data than an update may hold";
    return false;
  }
  received_ += bytes;
  const std::span<const char> data(shared_->buffer.data(), bytes);
  if (options_.body_file.is_open()) {
    if (auto failed = write_all(options_.body_file, data)) {
      error_ = "Could not store the download: " + *failed;
      return false;
    }
  } else {
    response.body.append(data.data(), data.size());
  }
  return true;
}

std::optional<std::wstring> query_header(HINTERNET request, DWORD which) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return std::nullopt;
  value.resize(size / sizeof(wchar_t));
  return value;
}

bool set_option(HINTERNET handle, DWORD option, DWORD value) {
  return WinHttpSetOption(handle, option, &value, sizeof value);
}

std::optional<HttpsResponse> Transfer::get(const std::string& address) {
  auto target = url::parse(address);
  if (!target) {
    error_ = "Could not reach the update server: the address is not a valid URL";
    return std::nullopt;
  }

  // The system's proxy settings, as libcurl takes the environment's; no
  // agent name and no header of our own.
  Handle session(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session.h ||
      WinHttpSetStatusCallback(session.h, on_status,
                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                   WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                                   WINHTTP_CALLBACK_FLAG_HANDLES,
                               0) == WINHTTP_INVALID_STATUS_CALLBACK ||
      // WinHTTP's own limits are left wide: the rules above are kept here.
      !WinHttpSetTimeouts(session.h, 0, static_cast<int>(kConnectTimeout.count() * 1000),
                          static_cast<int>(kConnectTimeout.count() * 1000), 0)) {
    error_ = "The network library could not be started";
    return std::nullopt;
  }

  for (int redirects = 0;; ++redirects) {
    if (target->scheme() != "https" || target->host().empty()) {
      error_ = "The update server redirected to an address that is not https";
      return std::nullopt;
    }
    hop_start_ = Clock::now();
    received_ = 0;
    total_ = 0;
    const std::string host =
        target->host_kind() == url::HostKind::ipv6 ? target->ipv6_compressed() : target->host();
    std::string path(target->pathname());
    if (auto query = target->query()) path += "?" + std::string(*query);

    const auto wide_host = brindle::windows::to_utf16(host);
    const auto wide_path = brindle::windows::to_utf16(path);
    if (!wide_host || !wide_path) {
      error_ = "Could not reach the update server: the address is not a valid URL";
      return std::nullopt;
    }
    Handle connection(WinHttpConnect(session.h, wide_host->c_str(),
                                     target->port_number().value_or(INTERNET_DEFAULT_HTTPS_PORT),
                                     0));
    Handle request(connection.h
                       ? WinHttpOpenRequest(connection.h, L"GET", wide_path->c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            WINHTTP_FLAG_SECURE | WINHTTP_FLAG_ESCAPE_DISABLE |
                                                WINHTTP_FLAG_ESCAPE_DISABLE_QUERY)
                       : nullptr);
    if (!request.h) {
      error_ = "Could not reach the update server: " + reason(GetLastError(), 0);
      return std::nullopt;
    }
    // Redirects are ours to judge; no cookies, no sign-in on anyone's behalf.
    if (!set_option(
            request.h, WINHTTP_OPTION_DISABLE_FEATURE,
            WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_AUTHENTICATION) ||
        !set_option(request.h, WINHTTP_OPTION_AUTOLOGON_POLICY,
                    WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH)) {
      error_ = "The network library could not be started";
      return std::nullopt;
    }
    shared_ = std::make_shared<Shared>();
    auto* box = new SharedBox(shared_);
    const auto context = reinterpret_cast<DWORD_PTR>(box);
    if (!WinHttpSetOption(request.h, WINHTTP_OPTION_CONTEXT_VALUE, const_cast<DWORD_PTR*>(&context),
                          sizeof context)) {
      delete box;
      error_ = "The network library could not be started";
      return std::nullopt;
    }
    speed_.restart(hop_start_);

    if (!await(Phase::connecting, [&] {
          return WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                    WINHTTP_NO_REQUEST_DATA, 0, 0, context);
        }))
      return std::nullopt;
    speed_.restart(Clock::now());
    if (!await(Phase::answering, [&] { return WinHttpReceiveResponse(request.h, nullptr); }))
      return std::nullopt;

    HttpsResponse response;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      error_ = "Could not reach the update server: " + reason(GetLastError(), 0);
      return std::nullopt;
    }
    response.status = static_cast<long>(status);

    // As libcurl follows: every 3xx with a Location but 304 and 305.
    const auto location = query_header(request.h, WINHTTP_QUERY_LOCATION);
    if (status >= 300 && status < 400 && status != 304 && status != 305 && location) {
      if (redirects == kMaxRedirects) {
        error_ = "Could not reach the update server: Maximum (" + std::to_string(kMaxRedirects) +
                 ") redirects followed";
        return std::nullopt;
      }
      const auto written = brindle::windows::to_utf8(*location);
      auto next = written ? url::parse(*written, &*target) : std::nullopt;
      if (!next) {
        error_ =
            "Could not reach the update server: the server redirected to an address that is "
            "not a valid URL";
        return std::nullopt;
      }
      target = std::move(next);
      continue;
    }

    if (const auto length = query_header(request.h, WINHTTP_QUERY_CONTENT_LENGTH)) {
      const std::string digits = brindle::windows::to_utf8(*length).value_or("");
      std::uint64_t announced = 0;
      const auto [end, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), announced);
      if (ec == std::errc::result_out_of_range ||
          (ec == std::errc() && end == digits.data() + digits.size() &&
           announced > options_.max_bytes)) {
        error_ = "The update server sent more data than an update may hold";
        return std::nullopt;
      }
      if (ec == std::errc() && end == digits.data() + digits.size()) total_ = announced;
    }

    for (;;) {
      auto available =
          await(Phase::body, [&] { return WinHttpQueryDataAvailable(request.h, nullptr); });
      if (!available) return std::nullopt;
      if (available->value == 0) break;
      const DWORD want = std::min(available->value, kReadBlock);
      auto read = await(Phase::body, [&] {
        return WinHttpReadData(request.h, shared_->buffer.data(), want, nullptr);
      });
      if (!read) return std::nullopt;
      if (read->value == 0) break;
      if (!take(read->value, response)) return std::nullopt;
    }
    if (total_ > 0 && received_ < total_) {
      error_ = "The download stopped before the end: transfer closed with " +
               std::to_string(total_ - received_) + " bytes remaining to read";
      return std::nullopt;
    }
    return response;
  }
}

}  // namespace

Result<HttpsResponse> https_get(const std::string& url, const HttpsOptions& options) {
  // Windows checks certificates against its own trusted authorities only.
  if (!options.ca_file.empty()) {
    return Result<HttpsResponse>::failure(
        "Could not reach the update server: certificates are checked against the system's "
        "trusted authorities only");
  }
  std::string error;
  Transfer transfer(options, error);
  std::optional<HttpsResponse> response = transfer.get(url);
  if (!response) return Result<HttpsResponse>::failure(std::move(error));
  return std::move(*response);
}

}  // namespace brindle::update
