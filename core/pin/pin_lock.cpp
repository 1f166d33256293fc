#include "core/pin/pin_lock.hpp"

#include <array>
#include <charconv>

#include "core/errors/error_codes.hpp"
#include "core/pin/argon2.hpp"

namespace brindle::pin {

namespace {

constexpr std::uint32_t kTimeCost = 2;
constexpr std::uint32_t kMemoryKiB = 19456;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

static_assert(kMemoryKiB <= kMaxMemoryKiB && kTimeCost <= kMaxPasses && kLanes <= kMaxLanes &&
                  std::uint64_t{kMemoryKiB} * kTimeCost <= kMaxWorkKiB,
              "our own hashes must verify");

struct Recorded {
  argon2::Variant type{};
  std::uint64_t memory = 0, time = 0, lanes = 0;
};

// Reads the variant and cost parameters of a PHC string:
// $argon2<id|i|d>[$v=<n>]$m=<n>,t=<n>,p=<n>$<salt>$<hash>
// The full decoding (salt, hash, version) is left to the Argon2 library.
std::optional<Recorded> read_parameters(std::string_view phc) {
  Recorded r{};
  if (phc.starts_with("$argon2id$")) {
    r.type = argon2::Variant::id, phc.remove_prefix(10);
  } else if (phc.starts_with("$argon2i$")) {
    r.type = argon2::Variant::i, phc.remove_prefix(9);
  } else if (phc.starts_with("$argon2d$")) {
    r.type = argon2::Variant::d, phc.remove_prefix(9);
  } else {
    return std::nullopt;
  }
  if (phc.starts_with("v=")) {
    const std::size_t end = phc.find('$');
    if (end == std::string_view::npos) return std::nullopt;
    phc.remove_prefix(end + 1);
  }
  for (auto [prefix, field] : {std::pair{std::string_view("m="), &r.memory},
                               std::pair{std::string_view(",t="), &r.time},
                               std::pair{std::string_view(",p="), &r.lanes}}) {
    if (!phc.starts_with(prefix)) return std::nullopt;
    phc.remove_prefix(prefix.size());
    const auto [next, ec] = std::from_chars(phc.data(), phc.data() + phc.size(), *field);
    if (ec != std::errc()) return std::nullopt;
    phc.remove_prefix(static_cast<std::size_t>(next - phc.data()));
  }
  return r;
}

}  // namespace

bool well_formed(std::string_view pin) {
  if (pin.size() < 4 || pin.size() > 8) return false;
  for (const char c : pin) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

Result<std::string, std::string_view> hash_pin(std::string_view pin) {
  using Hashed = Result<std::string, std::string_view>;
  if (!well_formed(pin)) return Hashed::failure(errors::pin_format);
  std::array<std::uint8_t, kSaltBytes> salt{};
  if (!argon2::fill_random(salt)) return Hashed::failure(errors::save_failed);
  std::optional<std::string> encoded =
      argon2::hash_id(pin, salt, {kTimeCost, kMemoryKiB, kLanes, kHashBytes});
  if (!encoded) return Hashed::failure(errors::save_failed);
  return std::move(*encoded);
}

bool within_caps(std::string_view phc) {
  // The length bounds the salt and the output, the numbers the rest of the
  // cost; all are checked before any work is done.
  if (phc.size() > kMaxStoredHashBytes) return false;
  const std::optional<Recorded> recorded = read_parameters(phc);
  if (!recorded || recorded->memory > kMaxMemoryKiB || recorded->time > kMaxPasses ||
      recorded->lanes > kMaxLanes || recorded->memory * recorded->time > kMaxWorkKiB) {
    return false;
  }
  // The libraries want a C string; an embedded NUL would cut it short.
  return phc.find('\0') == std::string_view::npos;
}

bool matches(std::string_view phc, std::string_view pin) {
  if (!within_caps(phc)) return false;
  const std::optional<Recorded> recorded = read_parameters(phc);
  return argon2::verify(std::string(phc), pin, recorded->type);
}

std::uint64_t locked_seconds(const Store& store, const Clock& clock) {
  if (!store.locked_until || clock.monotonic() >= *store.locked_until) return 0;
  // Rounded up, so a lock-out reads 60 when it starts and 1 in its last
  // second; a deadline passed since the first reading still counts as 1.
  const auto left = *store.locked_until - clock.monotonic();
  if (left.count() <= 0) return 1;
  return static_cast<std::uint64_t>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

Outcome verify_pin(Store& store, std::string_view pin, const Clock& clock) {
  // Attempts during a lock-out are not examined and not counted.
  if (locked_seconds(store, clock) > 0) return errors::pin_locked;
  const std::optional<std::string>& hash = pin_hash_in_force(store);
  if (!hash) return errors::pin_not_set;
  if (matches(*hash, pin)) {
    store.failed_attempts = 0;
    return std::nullopt;
  }
  if (++store.failed_attempts < kAttemptsBeforeLock) return errors::pin_wrong;
  store.failed_attempts = 0;
  store.locked_until = clock.monotonic() + kLockDuration;
  return errors::pin_locked;
}

Outcome set_first_pin(Store& store, std::string_view pin) {
  if (pin_hash_in_force(store)) return errors::pin_already_set;
  if (store.policy.locks_pin()) return errors::pin_by_policy;
  Result<std::string, std::string_view> hashed = hash_pin(pin);
  if (!hashed) return hashed.error();
  store.data.pin_hash = std::move(*hashed);
  return save_store(store);
}

Outcome check_pin(Store& store, std::string_view pin, const Clock& clock) {
  return verify_pin(store, pin, clock);
}

Outcome change_pin(Store& store, std::string_view pin, std::string_view new_pin,
                   const Clock& clock) {
  // Before the check, so that asking cannot count towards a lock-out.
  if (store.policy.locks_pin()) return errors::pin_by_policy;
  if (Outcome failed = verify_pin(store, pin, clock)) return failed;
  Result<std::string, std::string_view> hashed = hash_pin(new_pin);
  if (!hashed) return hashed.error();
  store.data.pin_hash = std::move(*hashed);
  return save_store(store);
}

}  // namespace brindle::pin
