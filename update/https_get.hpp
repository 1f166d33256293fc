#pragma once
// One HTTPS GET through libcurl with the checks the updater relies on:
// certificates and host names always verified, https only, redirects only to
// https, and a cap on the size of what is read.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace brindle::update {

struct HttpsOptions {
  // Trusted certificates; empty means the system trust store.
  std::filesystem::path ca_file;
  size_t max_bytes = 0;
};

struct HttpsResponse {
  long status = 0;
  std::string body;
};

// The response, whatever its status; nullopt with error set when no response
// came (no connection, bad certificate, redirect to http, too large...).
std::optional<HttpsResponse> https_get(const std::string& url, const HttpsOptions& options,
                                       std::string& error);

// "404 Not Found": the code and its standard reason phrase.
std::string status_text(long status);

}  // namespace brindle::update
