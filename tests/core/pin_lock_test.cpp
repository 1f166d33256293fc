#include "core/pin/pin_lock.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "core/pin/argon2.hpp"
#include "core/store/settings_file.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::pin {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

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
  const auto a = hash_pin("0042");
  const auto b = hash_pin("0042");
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(a->size(), 97u);
  EXPECT_TRUE(a->starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << *a;
  EXPECT_NE(*a, *b);  // fresh salt every time
  EXPECT_TRUE(matches(*a, "0042"));
  EXPECT_TRUE(matches(*b, "0042"));
  EXPECT_FALSE(matches(*a, "042"));
  EXPECT_FALSE(matches(*a, "00420"));
  EXPECT_FALSE(hash_pin("12"));
  EXPECT_EQ(hash_pin("12").error(), "pin_format");
}

// Known hashes, made by Debian's argon2 tool (libargon2) with the salt
// "sixteen byte slt". Each build's Argon2 library must read them alike, and
// write ours byte for byte as libargon2 does.
constexpr std::string_view kOurs =
    "$argon2id$v=19$m=19456,t=2,p=1$c2l4dGVlbiBieXRlIHNsdA$FL4HKAXJ/UGKyxeHiDNwD63KiQRuPMgcEqQHLIWVc2M";

TEST(PinHash, WritesOurHashByteForByte) {
  const std::string_view salt = "sixteen byte slt";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(salt.data());
  EXPECT_EQ(argon2::hash_id("0042", {bytes, salt.size()}, {2, 19456, 1, 32}), kOurs);
  EXPECT_TRUE(matches(kOurs, "0042"));
  EXPECT_FALSE(matches(kOurs, "0043"));
}

// Hashes made elsewhere with other variants, versions and parameters verify
// with what they record.
TEST(PinHash, VerifiesWhatTheStoredStringRecords) {
  struct Case {
    std::string_view phc;
    bool verifies;
  };
  const Case cases[] = {
      {"$argon2i$v=19$m=4096,t=3,p=1$c2l4dGVlbiBieXRlIHNsdA$J8u4TwUP4A+XhcLA51gC293SVD201eofRqYEslmdhCA", true},
      // Argon2d and Argon2 1.0 (v=16) are read where the library has them;
      // libsodium (Windows) has neither, and the program never wrote one.
      {"$argon2d$v=19$m=1024,t=1,p=2$c2l4dGVlbiBieXRlIHNsdA$dWLiXXOJdbIqiUV5VadXSA", !kWindows},
      {"$argon2id$v=16$m=2048,t=2,p=1$c2l4dGVlbiBieXRlIHNsdA$JCQmJNZ29btGB0h4pC3ZizE1im8bxp94", !kWindows},
      {"$argon2id$v=19$m=8192,t=1,p=4$c2l4dGVlbiBieXRlIHNsdA$DWh1KmYhues2MOOw1Hx65NDba46N9zjAtibrXgdH/"
       "Dizu2BZAh7Qbx4TrP2FW4YDM1z9X0qZX1Aq8/HVF8t/Qw", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches(c.phc, "9876"), c.verifies) << c.phc;
    EXPECT_FALSE(matches(c.phc, "9875")) << c.phc;
  }
}

TEST(PinHash, UnusableStoredStringsNeverMatch) {
  const std::string good = *hash_pin("1234");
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
// right PIN. Each case is a real hash of the PIN (argon2 -id, the salt above).
TEST(PinHash, CostCapsOnStoredHashes) {
  static_assert(kMaxMemoryKiB == 24576 && kMaxPasses == 4 && kMaxLanes == 4 &&
                    kMaxWorkKiB == 49152 && kMaxStoredHashBytes == 256,
                "the hashes below sit on these caps");
  struct Case {
    const char* what;
    std::string_view phc;
    bool accepted;
  };
  const Case cases[] = {
      {"most memory, most work",
       "$argon2id$v=19$m=24576,t=2,p=1$c2l4dGVlbiBieXRlIHNsdA$6dQgqQiIH/pGjC491d3E3Lj/P3K4Tz77IdcPaQJlob4", true},
      {"most memory, most lanes",
       "$argon2id$v=19$m=24576,t=2,p=4$c2l4dGVlbiBieXRlIHNsdA$cY4i3uw1RAnOyyabScnRcXo5bN7mFBaz2z9rIzr2Qyc", true},
      {"most passes and lanes, most work",
       "$argon2id$v=19$m=12288,t=4,p=4$c2l4dGVlbiBieXRlIHNsdA$G20ymk89XS+upC5+/qSGjXcJzvaWQlBUHzSrEafekaM", true},
      {"longest output",
       "$argon2id$v=19$m=64,t=1,p=1$c2l4dGVlbiBieXRlIHNsdA$VGHpBrA8Qa9/ghIRj1L71A1CIVkox5GRJZeLk5O6rDS7MNNlpDfZEtFk"
       "fsIpcVwyJvMqv29NgLG8ssR4dEUEqRFlHUTL/cbJr3D6r+a+QagpF/+afNy+8L87o+HXANu7rIy+dwnuDc8s98hPF5NO7lcdCy7zG5N7"
       "SoIPa0Brlu0", true},
      {"memory beyond",
       "$argon2id$v=19$m=24577,t=1,p=1$c2l4dGVlbiBieXRlIHNsdA$DQJl+fuRJyGPPqgq7OQHxCgkdBxgw8DEm/vyUyD/+nc", false},
      {"passes beyond",
       "$argon2id$v=19$m=64,t=5,p=1$c2l4dGVlbiBieXRlIHNsdA$gOXiL9J2lvEpLtVYU8W/jV0e1r0RJmx7joq+HVTktDs", false},
      {"lanes beyond",
       "$argon2id$v=19$m=64,t=1,p=5$c2l4dGVlbiBieXRlIHNsdA$aP2u5teLM1yHmUPMKPRG6XTOu8xpBV/2B9m51/VOCbQ", false},
      {"work beyond",
       "$argon2id$v=19$m=12289,t=4,p=1$c2l4dGVlbiBieXRlIHNsdA$LeVXSRddKSqrmXFdIlDp7ddB6e4OIXlbIiY5MEPW4wc", false},
      {"output beyond",
       "$argon2id$v=19$m=64,t=1,p=1$c2l4dGVlbiBieXRlIHNsdA$VSZO2AktLQ/H/cdvEH0t65N2Gz9sRSw3Wv2s3BwiX2Oor4Ce+kAVCWfL"
       "RFyRzdY2fMnXA0z3Xc7o/2CMKGMbEKuA3HItCvsDk9EgMwGwyMvtSVlO5tn7acebdybOHto+yZP/Po9mq9dRJkaIWrg5zV0GmEBF0gOw"
       "vqPgI/Ao4OWJxtN/xvPCpIloqInaQMb/2oaM79c5CCpFN+9BzfliN4EN+LKwdRZ1irV2BcvsAZOZMP/ZL/9o/Zl5nacqSF3K6fv17iqp"
       "6kbLldJHF3dq2F9fqCElriRxABkmhvgK4tNFoY+eMOQZtMLUrEBaPKt8I1Rn3WkZ5mX0OqX8SmbL3g", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.phc.size() <= kMaxStoredHashBytes, std::string_view(c.what) != "output beyond")
        << c.what;
    EXPECT_EQ(matches(c.phc, "2468"), c.accepted) << c.what;
    EXPECT_FALSE(matches(c.phc, "2469")) << c.what;
  }
}

class PinLockTest : public ::testing::Test {
 protected:
  PinLockTest() {
    store.path = folder.path() / "brindle.json";
    store.data.pin_hash = *hash_pin("2468");
  }
  Outcome check(std::string_view pin) { return verify_pin(store, pin, clock); }
  std::uint64_t left() { return locked_seconds(store, clock); }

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
  struct Jumpy : testing::FakeClock {
    mutable int reads = 0;
    MonoInstant monotonic() const override { return mono + (reads++ == 0 ? 0ms : 2ms); }
  } jumpy;
  store.locked_until = jumpy.mono + 1ms;
  EXPECT_EQ(locked_seconds(store, jumpy), 1u);
}

// A stored hash that costs too much is a wrong PIN like any unusable one:
// counted, and locking out at the fifth.
TEST_F(PinLockTest, CostlyStoredHashIsAWrongPin) {
  // Five passes, one more than the cap (from the table above).
  store.data.pin_hash =
      "$argon2id$v=19$m=64,t=5,p=1$c2l4dGVlbiBieXRlIHNsdA$gOXiL9J2lvEpLtVYU8W/jV0e1r0RJmx7joq+HVTktDs";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(check("2468"), "pin_wrong");
  EXPECT_EQ(check("2468"), "pin_locked");
}

TEST_F(PinLockTest, Commands) {
  Store fresh;
  fresh.path = store.path;
  EXPECT_EQ(check_pin(fresh, "2468", clock), "pin_not_set");
  EXPECT_EQ(fresh.failed_attempts, 0u);
  EXPECT_EQ(set_first_pin(fresh, "12"), "pin_format");
  EXPECT_FALSE(std::filesystem::exists(fresh.path));
  EXPECT_EQ(set_first_pin(fresh, "0000"), std::nullopt);
  EXPECT_EQ(load_settings(fresh.path).data.pin_hash, fresh.data.pin_hash);
  EXPECT_EQ(set_first_pin(fresh, "0000"), "pin_already_set");

  EXPECT_EQ(change_pin(fresh, "1111", "12", clock), "pin_wrong");  // current PIN checked first
  EXPECT_EQ(change_pin(fresh, "0000", "12", clock), "pin_format");
  EXPECT_EQ(fresh.failed_attempts, 0u);
  EXPECT_EQ(check_pin(fresh, "0000", clock), std::nullopt);
  const std::string old_hash = *fresh.data.pin_hash;
  EXPECT_EQ(change_pin(fresh, "0000", "0000", clock), std::nullopt);
  EXPECT_NE(*fresh.data.pin_hash, old_hash);  // new salt even for the same PIN
  EXPECT_EQ(change_pin(fresh, "0000", "97531", clock), std::nullopt);
  EXPECT_EQ(check_pin(fresh, "97531", clock), std::nullopt);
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
  EXPECT_EQ(check_pin(s, "1357", clock), std::nullopt);
}

}  // namespace
}  // namespace brindle::pin
