#pragma once
// The in-memory state of the program and the lock that guards it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle {

// One saved site; the member order is also the order on disk and on the wire.
struct Site {
  std::string name;
  std::string url;
  std::string domain;

  bool operator==(const Site&) const = default;
};

// What brindle.json keeps.
struct Data {
  std::vector<Site> sites;
  std::optional<std::string> pin_hash;
  std::optional<std::string> language;

  bool operator==(const Data&) const = default;
};

using MonoInstant = std::chrono::steady_clock::time_point;

struct Store {
  std::filesystem::path path;  // the settings file; fixed at start-up
  Data data;
  // PIN lock-out; memory only, so every start begins unlocked.
  std::uint32_t failed_attempts = 0;
  std::optional<MonoInstant> locked_until;
};

// Saves the Store's Data to its settings file; "save_failed" on any failure.
std::optional<std::string_view> save_store(const Store& store);

// The one store lock. Not re-entrant; no other lock is taken while holding it.
struct SharedStore {
  std::mutex lock;
  Store store;
};

}  // namespace brindle
