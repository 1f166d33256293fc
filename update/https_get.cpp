#include "update/https_get.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace brindle::update {
namespace {

struct Sink {
  std::string body;
  size_t max_bytes = 0;
  bool too_large = false;
};

size_t write_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->body.size() + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  sink->body.append(data, n);
  return n;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<HttpsResponse> https_get(const std::string& url, const HttpsOptions& options,
                                       std::string& error) {
  init_curl_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    error = "The network library could not be started";
    return std::nullopt;
  }
  CURL* h = curl.get();
  Sink sink;
  sink.max_bytes = options.max_bytes;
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
  // A server that stops sending for a minute ends the transfer, so a task
  // never waits forever; a slow but moving download is left alone.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_error);

  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      error = "The update server sent more data than an update may hold";
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
      error = "The update server redirected to an address that is not https";
    } else {
      error = std::string("Could not reach the update server: ") +
              (curl_error[0] ? curl_error : curl_easy_strerror(rc));
    }
    return std::nullopt;
  }
  HttpsResponse response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(sink.body);
  return response;
}

std::string status_text(long status) {
  static const std::pair<long, const char*> kPhrases[] = {
      {300, "Multiple Choices"},      {301, "Moved Permanently"},
      {302, "Found"},                 {303, "See Other"},
      {304, "Not Modified"},          {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},    {400, "Bad Request"},
      {401, "Unauthorized"},          {403, "Forbidden"},
      {404, "Not Found"},             {405, "Method Not Allowed"},
      {406, "Not Acceptable"},        {408, "Request Timeout"},
      {409, "Conflict"},              {410, "Gone"},
      {413, "Content Too Large"},     {414, "URI Too Long"},
      {429, "Too Many Requests"},     {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"},
      {502, "Bad Gateway"},           {503, "Service Unavailable"},
      {504, "Gateway Timeout"},       {505, "HTTP Version Not Supported"},
  };
  std::string text = std::to_string(status);
  for (const auto& [code, phrase] : kPhrases)
    if (code == status) return text + " " + phrase;
  return text;
}

}  // namespace brindle::update
