#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "core/text/hex.hpp"

namespace brindle::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Lines without their "\n" or "\r\n" ending.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Only blank lines (nothing, or spaces and tabs) may follow the expected
// ones, as an editor or a copy may leave them. The minisign tool ignores
// whatever follows, text included; text there is not part of the format, so
// it is refused here.
bool rest_is_blank(const std::vector<std::string_view>& lines, size_t from) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find_first_not_of(" \t") != std::string_view::npos) return false;
  return true;
}

// Safe to call from several threads and more than once. Without it nothing
// can be checked, so the caller trusts nothing.
Status init_sodium() {
  if (sodium_init() < 0) return std::string("libsodium could not be initialised");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string key_id_text(const KeyId& id) {
  std::string shown;
  // minisign shows the id as a little-endian 64-bit number.
  for (size_t i = id.size(); i-- > 0;) {
    shown += text::upper_hex_digit(id[i] >> 4);
    shown += text::upper_hex_digit(id[i]);
  }
  // The tool writes the number without leading zeros (one id in sixteen
  // starts with one), and the id we show must be the one it names.
  const size_t first = shown.find_first_not_of('0');
  return first == std::string::npos ? "0" : shown.substr(first);
}

Result<PublicKey> parse_public_key_file(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix) || !rest_is_blank(lines, 2)) {
    return Result<PublicKey>::failure("The update key is not a minisign public key");
  }
  auto raw = base64_decode(lines[1]);
  if (!raw || raw->size() != 2 + 8 + 32) {
    return Result<PublicKey>::failure("The update key is not a minisign public key");
  }
  if (raw->compare(0, 2, "Ed") != 0) {
    return Result<PublicKey>::failure("The update key uses an unsupported algorithm");
  }
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<Signature> parse_signature_file(std::string_view text) {
  auto lines = lines_of(text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix) || !rest_is_blank(lines, 4)) {
    return Result<Signature>::failure("The update signature is not a minisign signature");
  }
  auto raw = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  if (!raw || raw->size() != 2 + 8 + 64 || !global || global->size() != 64) {
    return Result<Signature>::failure("The update signature is not a minisign signature");
  }
  Signature sig;
  if (raw->compare(0, 2, "ED") == 0) {
    sig.prehashed = true;
  } else if (raw->compare(0, 2, "Ed") != 0) {
    return Result<Signature>::failure("The update signature uses an unsupported algorithm");
  }
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  sig.trusted_comment = lines[2].substr(kTrustedPrefix.size());
  std::memcpy(sig.global_signature.data(), global->data(), 64);
  return sig;
}

namespace {

Status check_key_id(const PublicKey& key, const Signature& sig) {
  if (sig.key_id == key.key_id) return std::nullopt;
  return "The update was signed with another key (key id " + key_id_text(sig.key_id) +
         ", expected " + key_id_text(key.key_id) + ")";
}

// The signature over what was signed (the file, or its hash for the "ED"
// form), then the global signature over the signature and trusted comment.
Status check_signed(const PublicKey& key, const Signature& sig,
                    const uint8_t* signed_data, size_t signed_size) {
  if (crypto_sign_verify_detached(sig.signature.data(), signed_data, signed_size,
                                  key.key.data()) != 0)
    return std::string("The update package does not match its signature");

  std::vector<uint8_t> global_message(sig.signature.begin(), sig.signature.end());
  global_message.insert(global_message.end(), sig.trusted_comment.begin(),
                        sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0)
    return std::string("The trusted comment of the update signature does not match");
  return std::nullopt;
}

}  // namespace

Status verify_signature(const PublicKey& key, const Signature& sig,
                        std::span<const uint8_t> message) {
  if (Status failed = init_sodium()) return failed;
  if (Status other = check_key_id(key, sig)) return other;
  if (!sig.prehashed) return check_signed(key, sig, message.data(), message.size());
  std::array<uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
  return check_signed(key, sig, hash.data(), hash.size());
}

Status verify_file_signature(const PublicKey& key, const Signature& sig,
                             PackageFile file) {
  if (Status failed = init_sodium()) return failed;
  if (Status other = check_key_id(key, sig)) return other;
  Status result;
  if (!sig.prehashed) {
    // The older form signs the file itself, which the check needs whole:
    // mapped, so its pages are the file's, not the program's memory.
    const auto unreadable = read_mapped(file, [&](std::span<const std::uint8_t> whole) {
      result = check_signed(key, sig, whole.data(), whole.size());
    });
    if (unreadable) return "Could not read the downloaded update: " + *unreadable;
    return result;
  }
  crypto_generichash_state state;
  std::array<uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_init(&state, nullptr, 0, hash.size());
  const auto unreadable = read_each_piece(file, [&state](std::span<const std::uint8_t> piece) {
    crypto_generichash_update(&state, piece.data(), piece.size());
  });
  if (unreadable) return "Could not read the downloaded update: " + *unreadable;
  crypto_generichash_final(&state, hash.data(), hash.size());
  return check_signed(key, sig, hash.data(), hash.size());
}

}  // namespace brindle::update
