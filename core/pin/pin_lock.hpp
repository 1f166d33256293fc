#pragma once
// The parent's PIN: format rule, Argon2id hashing, the check with counting
// and the 60-second lock-out, and the three PIN commands.
//
// Everything here runs on a Store whose lock the caller holds.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors/result.hpp"
#include "core/errors/status.hpp"
#include "core/store/store.hpp"
#include "core/time/clock.hpp"

namespace brindle::pin {

inline constexpr std::uint32_t kAttemptsBeforeLock = 5;
inline constexpr std::chrono::seconds kLockDuration{60};

// The most a stored hash may cost. The check runs on the event loop under the
// store lock, so a hand-edited hash must not freeze the window: the costliest
// one accepted takes about twice as long as our own (BM_CheckStoredHash in
// bench/core_bench.cpp). Lanes beyond one each start a thread per pass and
// slice, which a busy machine schedules late, hence the low cap on passes. A
// stored hash beyond any of these never matches.
inline constexpr std::uint32_t kMaxMemoryKiB = 24 * 1024;
inline constexpr std::uint32_t kMaxPasses = 4;
inline constexpr std::uint32_t kMaxLanes = 4;
inline constexpr std::uint64_t kMaxWorkKiB = 48 * 1024;  // memory times passes
// Bounds the salt and output lengths, whose cost grows with them too.
inline constexpr std::size_t kMaxStoredHashBytes = 256;

// Nothing on success, else an error code: a Status whose reason is a code.
using Outcome = StatusOf<std::string_view>;

// 4 to 8 ASCII digits, taken exactly as received.
bool well_formed(std::string_view pin);

// Checks the format, then hashes with Argon2id (m=19456 KiB, t=2, p=1) and a
// fresh 16-byte salt into a 97-character PHC string; else an error code.
Result<std::string, std::string_view> hash_pin(std::string_view pin);

// True when the PHC string names an Argon2 variant and costs no more than
// the caps above; a hash beyond them is never even tried.
bool within_caps(std::string_view phc);

// True when `pin` matches the PHC string, whatever Argon2 variant, version
// and parameters it records. A string that cannot be parsed never matches.
bool matches(std::string_view phc, std::string_view pin);

// The PIN check with counting and lock-out; never saves.
Outcome verify_pin(Store& store, std::string_view pin, const Clock& clock);

// Whole seconds of lock-out left, rounded up; 0 when not locked.
std::uint64_t locked_seconds(const Store& store, const Clock& clock);

// The commands. Each saves the store when it changes the PIN.
Outcome set_first_pin(Store& store, std::string_view pin);
Outcome check_pin(Store& store, std::string_view pin, const Clock& clock);
Outcome change_pin(Store& store, std::string_view pin, std::string_view new_pin,
                   const Clock& clock);

}  // namespace brindle::pin
