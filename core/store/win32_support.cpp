/*
 * Wraps Windows calls for text conversion, error messages, file reading and account identity.
 * Results are copied into standard strings and vectors, while Handle and LocalPtr release what the
 * system handed out. Failures come back as an empty value, a fallback text or, from read_capped,
 * false.
 */
#include "core/store/win32_support.hpp"

#include <sddl.h>

#include <cerrno>
#include <system_error>

namespace brindle::win32 {

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int wide_size = static_cast<int>(text.size());
  // The first call only measures. The length is passed explicitly, so the input needs no
  // terminator and the size counts none.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_size, out.data(), size, nullptr, nullptr);
  return out;
}

std::string error_text(DWORD code) {
  switch (code) {
    // These two codes take the errno wording, so the same fault reads alike on both platforms.
    case ERROR_ACCESS_DENIED: return std::generic_category().message(EACCES);
    case ERROR_DIRECTORY: return std::generic_category().message(ENOTDIR);
    default: break;
  }
  LPWSTR buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  const LocalPtr<wchar_t> owned(buffer);
  // When FormatMessageW fails, length is 0 and buffer stays null, so no view is built from it.
  std::string text = length == 0 ? std::string() : utf8(std::wstring_view(buffer, length));
  // The system's sentences end with a full stop and a line break.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  // An unknown code still gives a usable message, such as "error 12345".
  return text.empty() ? "error " + std::to_string(code) : text;
}

bool read_capped(HANDLE file, std::uintmax_t max_bytes, std::string& text) {
  char buffer[64 * 1024];
  // Runs until the text exceeds the limit, not just reaches it: a file of exactly max_bytes ends
  // through the zero-byte read, and a larger one overshoots by at most one buffer.
  while (text.size() <= max_bytes) {
    DWORD read = 0;
    // Text appended before the failure stays in `text`.
    if (!::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) return false;
    if (read == 0) break;
    text.append(buffer, read);
  }
  return true;
}

std::vector<BYTE> current_user_sid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const Handle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  // The call above is expected to fail; it serves to learn the size, which varies with the SID's
  // length.
  std::vector<BYTE> buffer(size);
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  if (!::IsValidSid(sid)) return {};
  const auto* bytes = static_cast<const BYTE*>(sid);
  // The SID lies inside `buffer`, which dies with this function, so its bytes are copied out.
  // Callers can treat the vector's data as a PSID.
  return std::vector<BYTE>(bytes, bytes + ::GetLengthSid(sid));
}

std::wstring sid_text(PSID sid) {
  LPWSTR text = nullptr;
  if (sid == nullptr || !::IsValidSid(sid) || !::ConvertSidToStringSidW(sid, &text)) return {};
  const LocalPtr<wchar_t> owned(text);
  return text;
}

std::string account_name(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  // On input the sizes count the whole buffers; on success they hold the lengths without
  // terminators, so a domain_size of 0 below means no domain and the backslash is left out.
  DWORD name_size = 256, domain_size = 256;
  SID_NAME_USE use;
  if (sid != nullptr &&
      ::LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) {
    const std::string account = utf8(name);
    return domain_size == 0 ? account : utf8(domain) + "\\" + account;
  }
  // Also reached for a null SID, where sid_text gives an empty text and so does this.
  return utf8(sid_text(sid));
}

}  // namespace brindle::win32
