/*
 * Turns an HTTP status code into text for the updater's error messages, such as "404 Not Found".
 */
#include "update/https_get.hpp"

#include <utility>

namespace brindle::update {

std::string status_text(long status) {
  // No 2xx codes are listed, because the updater asks for this text only when a status lies
  // outside 200 to 299.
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
  // A code without a phrase is still reported by its number: 418 gives just "418".
  return text;
}

}  // namespace brindle::update
