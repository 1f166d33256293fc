#include "core/pin/pin_lock.hpp"

#include <argon2.h>
#include <gtest/gtest.h>

#include <cstring>

#include "core/store/settings_file.hpp"
#include "tests/core/fake_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::pin {
namespace {

using namespace std::chrono_literals;

TEST(PinFormat, OnlyFourToEightAsciiDigits) {
  for (const char* good : {"1234", "0000", "12345678", "007"}) {
    EXPECT_EQ(well_formed(good), std::string_view(good).size() >= 4) << good;
  }
  for (const char* bad : {"", "123456789", "12a4", " 1234", "1234 ", "-123",
                          "\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4",                  // Arabic-Indic digits
                          "\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94"}) {  // full-width digits
    EXPECT_FALSE(well_formed(bad)) << bad;
  }
  EXPECT_FALSE(well_formed(std::string_view("12\0" "4", 4)));
}

TEST(PinHash, WritesArgon2idPhcAndVerifies) {
  const Hashed a = hash_pin("0042");
  const Hashed b = hash_pin("0042");
  ASSERT_TRUE(a.error.empty());
  EXPECT_EQ(a.phc.size(), 97u);
  EXPECT_TRUE(a.phc.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << a.phc;
  EXPECT_NE(a.phc, b.phc);  // fresh salt every time
  EXPECT_TRUE(matches(a.phc, "0042"));
  EXPECT_TRUE(matches(b.phc, "0042"));
  EXPECT_FALSE(matches(a.phc, "042"));
  EXPECT_FALSE(matches(a.phc, "00420"));
  EXPECT_EQ(hash_pin("12").error, "pin_format");
}

// Hashes made elsewhere with other variants, versions and parameters verify
// with what they record.
TEST(PinHash, VerifiesWhatTheStoredStringRecords) {
  struct Case {
    argon2_type type;
    argon2_version version;
    std::uint32_t t, m, p;
    std::size_t out;
  };
  const uint8_t salt[] = "sixteen byte slt";
  for (const Case& c : {Case{Argon2_i, ARGON2_VERSION_13, 3, 4096, 1, 32},
                        Case{Argon2_d, ARGON2_VERSION_13, 1, 1024, 2, 16},
                        Case{Argon2_id, ARGON2_VERSION_10, 2, 2048, 1, 24},
                        Case{Argon2_id, ARGON2_VERSION_13, 1, 8192, 4, 64}}) {
    std::string encoded(256, '\0');
    ASSERT_EQ(argon2_hash(c.t, c.m, c.p, "9876", 4, salt, 16, nullptr, c.out, encoded.data(),
                          encoded.size(), c.type, c.version),
              ARGON2_OK);
    encoded.resize(std::strlen(encoded.c_str()));
    EXPECT_TRUE(matches(encoded, "9876")) << encoded;
    EXPECT_FALSE(matches(encoded, "9875")) << encoded;
  }
}

TEST(PinHash, UnusableStoredStringsNeverMatch) {
  const std::string good = hash_pin("1234").phc;
  const std::string salt_and_hash = good.substr(good.find("$", 31));
  for (const std::string& bad :
       {std::string(""), std::string("1234"), std::string("$scrypt$ln=1,r=8,p=1$c2FsdA$aGFzaA"),
        "$argon2x$v=19$m=19456,t=2,p=1" + salt_and_hash,
        "$argon2id$v=19$m=19456,t=2" + salt_and_hash,
        // Costs far beyond any real PIN hash: refused before any work is done.
        "$argon2id$v=19$m=4294967295,t=2,p=1" + salt_and_hash,
        "$argon2id$v=19$m=19456,t=4000000000,p=1" + salt_and_hash,
        good.substr(0, 96), good + "$", std::string(good).insert(10, std::string(1, '\0'))}) {
    EXPECT_FALSE(matches(bad, "1234")) << bad;
  }
}

// A stored hash may cost at most a few times our own, so a hand-edited one
// cannot freeze the window; one beyond any cap never matches, even for the
// right PIN. Each case is a real hash of the PIN.
TEST(PinHash, CostCapsOnStoredHashes) {
  struct Case {
    const char* what;
    std::uint32_t m, t, p;
    std::size_t out;
    bool accepted;
  };
  const std::uint32_t m = kMaxMemoryKiB;
  const auto work_t = static_cast<std::uint32_t>(kMaxWorkKiB / m);
  const auto work_m = static_cast<std::uint32_t>(kMaxWorkKiB / kMaxPasses);
  const std::vector<Case> cases = {
      {"most memory, most work", m, work_t, 1, 32, true},
      {"most memory, most lanes", m, work_t, kMaxLanes, 32, true},
      {"most passes and lanes, most work", work_m, kMaxPasses, kMaxLanes, 32, true},
      {"longest output", 64, 1, 1, 128, true},
      {"memory beyond", m + 1, 1, 1, 32, false},
      {"passes beyond", 64, kMaxPasses + 1, 1, 32, false},
      {"lanes beyond", 64, 1, kMaxLanes + 1, 32, false},
      {"work beyond", work_m + 1, kMaxPasses, 1, 32, false},
      {"output beyond", 64, 1, 1, 256, false},
  };
  const uint8_t salt[] = "sixteen byte slt";
  for (const Case& c : cases) {
    std::string encoded(1024, '\0');
    ASSERT_EQ(argon2_hash(c.t, c.m, c.p, "2468", 4, salt, 16, nullptr, c.out, encoded.data(),
                          encoded.size(), Argon2_id, ARGON2_VERSION_13),
              ARGON2_OK)
        << c.what;
    encoded.resize(std::strlen(encoded.c_str()));
    EXPECT_EQ(encoded.size() <= kMaxStoredHashBytes, c.out < 256) << c.what;
    EXPECT_EQ(matches(encoded, "2468"), c.accepted) << c.what;
    EXPECT_FALSE(matches(encoded, "2469")) << c.what;
  }
}

class PinLockTest : public ::testing::Test {
 protected:
  PinLockTest() {
    store.path = folder.path() / "brindle.json";
    store.data.pin_hash = hash_pin("2468").phc;
  }
  Outcome check(std::string_view pin) { return verify_pin(store, pin, clock.clock()); }
  std::uint64_t left() { return locked_seconds(store, clock.clock()); }

  testing::TempDir folder;
  testing::FakeClock clock;
  Store store;
};

TEST_F(PinLockTest, FifthWrongPinLocksForSixtySeconds) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(check(i == 0 ? "" : "abc"), "pin_wrong");
  EXPECT_EQ(left(), 0u);
  EXPECT_EQ(check("1111"), "pin_locked");
  EXPECT_EQ(store.failed_attempts, 0u);
  EXPECT_EQ(left(), 60u);
  clock.advance(59s);
  EXPECT_EQ(left(), 1u);
  EXPECT_EQ(check("2468"), "pin_locked");  // not examined during the lock-out
  EXPECT_EQ(store.failed_attempts, 0u);
  clock.advance(999ms);
  EXPECT_EQ(left(), 1u);  // never 0 while locked
  clock.advance(1ms);
  EXPECT_EQ(left(), 0u);
  EXPECT_EQ(check("1111"), "pin_wrong");  // counting starts anew, lock-out does not grow
  EXPECT_EQ(check("2468"), std::nullopt);
  EXPECT_EQ(store.failed_attempts, 0u);
}

TEST_F(PinLockTest, CorrectPinResetsTheCount) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(check("0000"), "pin_wrong");
  EXPECT_EQ(check("2468"), std::nullopt);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(check("0000"), "pin_wrong");
}

TEST_F(PinLockTest, LockedSecondsWhenDeadlinePassesBetweenReadings) {
  // The first reading is before the deadline, the second after it.
  int reads = 0;
  store.locked_until = clock.now + 1ms;
  const Clock jumpy = [&] { return clock.now + (reads++ == 0 ? 0ms : 2ms); };
  EXPECT_EQ(locked_seconds(store, jumpy), 1u);
}

// A stored hash that costs too much is a wrong PIN like any unusable one:
// counted, and locking out at the fifth.
TEST_F(PinLockTest, CostlyStoredHashIsAWrongPin) {
  std::string encoded(256, '\0');
  const uint8_t salt[] = "sixteen byte slt";
  ASSERT_EQ(argon2id_hash_encoded(kMaxPasses + 1, 64, 1, "2468", 4, salt, 16, 32, encoded.data(),
                                  encoded.size()),
            ARGON2_OK);
  store.data.pin_hash = encoded.c_str();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(check("2468"), "pin_wrong");
  EXPECT_EQ(check("2468"), "pin_locked");
}

TEST_F(PinLockTest, Commands) {
  Store fresh;
  fresh.path = store.path;
  EXPECT_EQ(check_pin(fresh, "2468", clock.clock()), "pin_not_set");
  EXPECT_EQ(fresh.failed_attempts, 0u);
  EXPECT_EQ(set_first_pin(fresh, "12"), "pin_format");
  EXPECT_FALSE(std::filesystem::exists(fresh.path));
  EXPECT_EQ(set_first_pin(fresh, "0000"), std::nullopt);
  EXPECT_EQ(load_settings(fresh.path).data.pin_hash, fresh.data.pin_hash);
  EXPECT_EQ(set_first_pin(fresh, "0000"), "pin_already_set");

  EXPECT_EQ(change_pin(fresh, "1111", "12", clock.clock()), "pin_wrong");  // current PIN checked first
  EXPECT_EQ(change_pin(fresh, "0000", "12", clock.clock()), "pin_format");
  EXPECT_EQ(fresh.failed_attempts, 0u);
  EXPECT_EQ(check_pin(fresh, "0000", clock.clock()), std::nullopt);
  const std::string old_hash = *fresh.data.pin_hash;
  EXPECT_EQ(change_pin(fresh, "0000", "0000", clock.clock()), std::nullopt);
  EXPECT_NE(*fresh.data.pin_hash, old_hash);  // new salt even for the same PIN
  EXPECT_EQ(change_pin(fresh, "0000", "97531", clock.clock()), std::nullopt);
  EXPECT_EQ(check_pin(fresh, "97531", clock.clock()), std::nullopt);
  EXPECT_EQ(load_settings(fresh.path).data.pin_hash, fresh.data.pin_hash);
}

TEST_F(PinLockTest, SetFirstPinIgnoresTheLockOut) {
  for (int i = 0; i < 5; ++i) check("0000");
  ASSERT_GT(left(), 0u);
  EXPECT_EQ(set_first_pin(store, "1234"), "pin_already_set");
}

TEST_F(PinLockTest, HandEditedHashMakesEveryPinWrong) {
  store.data.pin_hash = "not a hash";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(check("2468"), "pin_wrong");
  EXPECT_EQ(check("2468"), "pin_locked");
}

TEST_F(PinLockTest, FailedSaveKeepsTheNewPinInMemory) {
  Store s;
  testing::write_file(folder.path() / "blocker", "");
  s.path = folder.path() / "blocker" / "brindle.json";
  EXPECT_EQ(set_first_pin(s, "1357"), "save_failed");
  EXPECT_EQ(check_pin(s, "1357", clock.clock()), std::nullopt);
}

}  // namespace
}  // namespace brindle::pin
