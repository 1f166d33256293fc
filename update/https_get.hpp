#pragma once
// One HTTPS GET with the checks the updater relies on: certificates and host
// names always verified, https only, redirects only to https, a cap on the
// size of what is read, a floor on the speed, a deadline, and a way to stop
// it when the program closes. Through libcurl on Linux (https_get.cpp) and
// the system's WinHTTP on Windows (https_get_windows.cpp), alike in all of
// that and in their messages.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/errors/result.hpp"
#include "update/package_file.hpp"

namespace brindle::update {

struct HttpsOptions {
  // Trusted certificates; empty means the system trust store. Windows has
  // only its trust store: a file named here makes the request fail.
  std::filesystem::path ca_file;
  size_t max_bytes = 0;
  // A transfer slower than min_bytes_per_second over a whole window of
  // low_speed_window ends, and so does one that is not done by the deadline.
  long min_bytes_per_second = 1;
  std::chrono::seconds low_speed_window{60};
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  // Asked about once a second; true ends the transfer.
  std::function<bool()> stopping;
  // Told the bytes of the body received so far and its whole size (0 while
  // the server has not said), many times a second during the transfer.
  std::function<void(std::uint64_t received, std::uint64_t total)> progress;
  // When open, the body goes to this file as it arrives and the response's
  // body stays empty, so a large download costs no memory of its size.
  PackageFile body_file;
};

struct HttpsResponse {
  long status = 0;
  std::string body;
};

// The response, whatever its status; the reason when no response came (no
// connection, bad certificate, redirect to http, too large...).
Result<HttpsResponse> https_get(const std::string& url, const HttpsOptions& options);

// "404 Not Found": the code and its standard reason phrase.
std::string status_text(long status);

}  // namespace brindle::update
