#include <argon2.h>
#include <malloc.h>
#include <sys/random.h>

#include <cerrno>

#include "core/pin/argon2.hpp"

namespace brindle::pin::argon2 {

namespace {

// Argon2's work area (19 MiB) comes from malloc. Once glibc has seen such a
// block freed it raises its mmap threshold, so later ones come from the heap
// and stay with the process after the hash: 16 MB more after setting a PIN.
// Given back as each hash or check ends.
struct ReturnWorkMemory {
  ReturnWorkMemory() = default;
  ReturnWorkMemory(const ReturnWorkMemory&) = delete;
  ReturnWorkMemory& operator=(const ReturnWorkMemory&) = delete;
  ~ReturnWorkMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  }
};

argon2_type library_type(Variant variant) {
  switch (variant) {
    case Variant::i: return Argon2_i;
    case Variant::d: return Argon2_d;
    case Variant::id: break;
  }
  return Argon2_id;
}

}  // namespace

bool fill_random(std::span<std::uint8_t> out) {
  std::uint8_t* next = out.data();
  std::size_t size = out.size();
  while (size > 0) {
    const ssize_t n = ::getrandom(next, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> hash_id(std::string_view pin, std::span<const std::uint8_t> salt,
                                   const Cost& cost) {
  const std::size_t length = argon2_encodedlen(cost.passes, cost.memory_kib, cost.lanes,
                                               static_cast<std::uint32_t>(salt.size()),
                                               static_cast<std::uint32_t>(cost.hash_bytes),
                                               Argon2_id);
  std::string encoded(length, '\0');
  const ReturnWorkMemory returned;
  const int rc = argon2id_hash_encoded(cost.passes, cost.memory_kib, cost.lanes, pin.data(),
                                       pin.size(), salt.data(), salt.size(), cost.hash_bytes,
                                       encoded.data(), encoded.size());
  if (rc != ARGON2_OK) return std::nullopt;
  encoded.resize(std::char_traits<char>::length(encoded.c_str()));
  return encoded;
}

bool verify(const std::string& phc, std::string_view pin, Variant variant) {
  const ReturnWorkMemory returned;
  return argon2_verify(phc.c_str(), pin.data(), pin.size(), library_type(variant)) == ARGON2_OK;
}

}  // namespace brindle::pin::argon2
