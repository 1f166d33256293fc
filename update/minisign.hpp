#pragma once
// Reading minisign public keys and signatures, and checking a signature the
// way the minisign tool does: the key id must match, the signature must hold
// over the file (or its BLAKE2b-512 hash for the "ED" form), and the global
// signature must hold over the signature and the trusted comment.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/errors/result.hpp"
#include "core/errors/status.hpp"
#include "update/package_file.hpp"

namespace brindle::update {

using KeyId = std::array<uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": signs the BLAKE2b-512 hash of the file
  KeyId key_id{};
  std::array<uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<uint8_t, 64> global_signature{};
};

// Strict Base64 (standard alphabet, padded); nullopt when text is not that.
std::optional<std::string> base64_decode(std::string_view text);

// The key id as minisign prints it ("BE15FD30DCB43ABB").
std::string key_id_text(const KeyId& id);

// From the text of a public-key file (comment line, key line).
Result<PublicKey> parse_public_key_file(std::string_view text);

// From the text of a .minisig file: untrusted comment, signature line,
// trusted comment, global signature.
Result<Signature> parse_signature_file(std::string_view text);

// nullopt when the signature holds for message under key, else the reason.
Status verify_signature(const PublicKey& key, const Signature& sig,
                        std::span<const uint8_t> message);

// The same for the whole of an open file, read in pieces (the "ED" form) or
// mapped, so that checking a large package costs no memory of its size.
Status verify_file_signature(const PublicKey& key, const Signature& sig,
                             PackageFile file);

}  // namespace brindle::update
