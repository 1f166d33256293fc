#include <sodium.h>

#include "core/pin/argon2.hpp"

namespace brindle::pin::argon2 {

namespace {

bool ready() {
  // Safe to call from any thread and more than once.
  return sodium_init() >= 0;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  const int variant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

}  // namespace

bool fill_random(std::span<std::uint8_t> out) {
  if (!ready()) return false;
  randombytes_buf(out.data(), out.size());
  return true;
}

std::optional<std::string> hash_id(std::string_view pin, std::span<const std::uint8_t> salt,
                                   const Cost& cost) {
  // libsodium computes one lane and takes salts of one size; the program
  // asks for no other.
  if (!ready() || cost.lanes != 1 || salt.size() != crypto_pwhash_argon2id_SALTBYTES) {
    return std::nullopt;
  }
  std::string out(cost.hash_bytes, '\0');
  auto* hash = reinterpret_cast<unsigned char*>(out.data());
  if (crypto_pwhash_argon2id(hash, out.size(), pin.data(), pin.size(), salt.data(), cost.passes,
                             std::size_t{cost.memory_kib} * 1024,
                             crypto_pwhash_argon2id_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return "$argon2id$v=19$m=" + std::to_string(cost.memory_kib) +
         ",t=" + std::to_string(cost.passes) + ",p=" + std::to_string(cost.lanes) + "$" +
         base64(salt) + "$" + base64({reinterpret_cast<const std::uint8_t*>(out.data()), out.size()});
}

bool verify(const std::string& phc, std::string_view pin, Variant variant) {
  if (!ready()) return false;
  switch (variant) {
    case Variant::id:
      return crypto_pwhash_argon2id_str_verify(phc.c_str(), pin.data(), pin.size()) == 0;
    case Variant::i:
      return crypto_pwhash_argon2i_str_verify(phc.c_str(), pin.data(), pin.size()) == 0;
    case Variant::d:
      break;
  }
  // libsodium has no Argon2d (nor Argon2 1.0, v=16); the program never
  // wrote either.
  return false;
}

}  // namespace brindle::pin::argon2
