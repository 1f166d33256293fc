#pragma once
// Argon2 for the PIN: the one place that knows which library computes it.
// libargon2 on Linux, libsodium's Argon2 on Windows (Debian has no Windows
// build of libargon2); both write and read the same PHC strings, which the
// known-hash table in the tests holds them to.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brindle::pin::argon2 {

enum class Variant { i, d, id };

struct Cost {
  std::uint32_t passes = 0;
  std::uint32_t memory_kib = 0;
  std::uint32_t lanes = 0;
  std::size_t hash_bytes = 0;
};

// Fills `out` from the system's cryptographic random source; false when it
// has none to give.
bool fill_random(std::span<std::uint8_t> out);

// The Argon2id PHC string ($argon2id$v=19$m=..,t=..,p=..$salt$hash, Base64
// without padding) of `pin` with this salt and cost; nothing on failure.
std::optional<std::string> hash_id(std::string_view pin, std::span<const std::uint8_t> salt,
                                   const Cost& cost);

// Recomputes `phc` (a C string: no NUL inside) for `pin` and compares in
// constant time. The caller has checked the variant and the cost.
bool verify(const std::string& phc, std::string_view pin, Variant variant);

}  // namespace brindle::pin::argon2
