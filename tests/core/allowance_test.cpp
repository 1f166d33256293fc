/*
 * Checks the counting of daily browsing time, mostly by playing whole days on a fake clock.
 * Program stands in for the host: its ticks let a Meter count on the live allowance, and when the
 * meter asks, the live value is copied to a second one that plays the stored file. A restart goes
 * back to that copy with a new meter, which shows what a kill or a normal end preserves. The table
 * in WholeDays runs such steps and compares day, seconds and flags; the later tests call the date,
 * minute and weekend functions directly.
 */
#include "core/allowance/allowance.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/allowance/weekend.hpp"
#include "tests/support/fake_clock.hpp"

namespace brindle::allowance {
namespace {

// 2026-12-17 was a Thursday; 12-19 and 12-20 the weekend.
const Day kThursday = *parse_day("2026-12-17");
const Day kFriday = kThursday + 1;
const Day kSaturday = kThursday + 2;

// Spans are in seconds, like the used count, and signed so that a case can set the clock back.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

using testing::FakeClock;

// The program as the host drives it: a tick every few seconds, a write when
// the meter asks, a write at a normal end, and what the file holds.
struct Program {
  // Declared before the meter, which is constructed from it.
  FakeClock clock;
  Allowance live;
  Allowance file;
  int writes = 0;
  // Held by pointer so that restart can replace it and lose whatever the old meter remembered.
  std::unique_ptr<Meter> meter = std::make_unique<Meter>(clock);
  bool counting = false;

  explicit Program(Allowance start) : live(start), file(start) {}

  void tick() {
    if (meter->advance(live, counting)) write();
  }
  void write() {
    file = live;
    // Tells the meter that its request was met; a write at a normal end reports here as well.
    meter->saved(live);
    ++writes;
  }
  // Time passes with ticks every 5 seconds.
  void pass(std::int64_t seconds) {
    for (std::int64_t t = 0; t < seconds; t += 5) {
      // The last step is cut to what remains: 12 seconds pass as 5, 5 and 2.
      clock.advance(std::chrono::seconds(std::min<std::int64_t>(5, seconds - t)));
      tick();
    }
  }
  void browse(std::int64_t seconds) {
    counting = true;
    // This tick comes before any time passes, so the meter learns at the start of the span that
    // counting is on. Counting stays on afterwards, and a case may go on with a sleep or a further
    // pass.
    tick();
    pass(seconds);
  }
  void stop() {
    counting = false;
    tick();
  }
  void end_normally() {
    stop();
    // Must come before restart, which overwrites the live value with the file's.
    write();
    restart();
  }
  // Nothing is written first, so the seconds since the last write are lost.
  void kill() { restart(); }
  void restart() {
    live = file;
    meter = std::make_unique<Meter>(clock);
    counting = false;
  }
  Status now() const { return status(live, clock.today(), kSaturdaySunday); }
};

struct Case {
  std::string name;
  Allowance start;                        // day, used and extra of the stored file
  std::int64_t start_second;              // wall-clock second of start.day
  std::function<void(Program&)> steps;
  Day day;                                // expected at the end
  std::uint64_t used;                     // seconds
  std::uint64_t left;
  bool notice, over;
  std::uint64_t file_used;                // what a restart would find
};

Allowance thursday(std::uint32_t school, std::uint32_t weekend, std::uint64_t used = 0,
                   std::uint32_t extra = 0) {
  return Allowance{school, weekend, kThursday, used, extra};
}

// The system clock's count moves on with the time awake (Windows reads it
// from another source than the steady clock; its ticks are up to 16 ms).
TEST(Allowance, SystemClockCountsTimeAwake) {
  using namespace std::chrono_literals;
  const MonoInstant before = system_clock().monotonic();
  std::this_thread::sleep_for(60ms);
  const auto passed = system_clock().monotonic() - before;
  // The clock may lag by one tick of up to 16 ms, so a sleep of 60 ms can read as 44; 40 leaves a
  // little room.
  EXPECT_GE(passed, 40ms);
  EXPECT_LT(passed, 1h);
}

// The numbers follow from the steps. In the day change case browsing starts at 23:55 and lasts 20
// minutes: 15 minutes fall after midnight, and the 5-second tick that reaches midnight is added,
// which makes 905 of Friday's 1800 seconds and leaves 895.
TEST(Allowance, WholeDays) {
  const std::vector<Case> cases{
      {"an hour of browsing ends a one-hour school day", thursday(60, 120), 9 * kHour,
       [](Program& p) { p.browse(kHour); }, kThursday, 3600, 0, false, true, 3600},
      {"five minutes before the end the notice shows", thursday(60, 120), 9 * kHour,
       [](Program& p) { p.browse(55 * kMinute); }, kThursday, 3300, 300, true, false, 3300},
      {"home screen and parent's screens do not count", thursday(60, 120), 9 * kHour,
       [](Program& p) {
         p.browse(10 * kMinute);
         p.stop();
         p.pass(3 * kHour);
         p.browse(10 * kMinute);
       },
       kThursday, 1200, 2400, false, false, 1200},
      {"a day change while browsing starts the new day's count", thursday(30, 120, 25 * kMinute),
       23 * kHour + 55 * kMinute, [](Program& p) { p.browse(20 * kMinute); },
       // The tick that crosses midnight counts for the new day.
       kFriday, 905, 895, false, false, 905},
      {"extra time counts today only", thursday(30, 120, 30 * kMinute), 20 * kHour,
       [](Program& p) {
         // Today's limit becomes 45 minutes, of which 40 are used after the browsing below. The
         // sleep then leads to 01:10 on Friday, where both the count and the extra are back at 0.
         give(p.live, 15, p.clock.today());
         p.browse(10 * kMinute);
         p.stop();
         p.clock.sleep(std::chrono::seconds(5 * kHour));  // the next morning
         p.tick();
       },
       kFriday, 0, 1800, false, false, 0},
      {"given time while over opens again, then ends", thursday(30, 120, 30 * kMinute), 15 * kHour,
       [](Program& p) {
         give(p.live, 30, p.clock.today());
         p.browse(30 * kMinute);
       },
       kThursday, 3600, 0, false, true, 3600},
      {"Saturday has the weekend's minutes", Allowance{30, 120, kFriday, 30 * kMinute, 0},
       23 * kHour + 59 * kMinute,
       [](Program& p) {
         // From 23:59 on Friday to 00:01 on Saturday, so the hour below is taken from 120 minutes
         // and not from 30.
         p.clock.sleep(std::chrono::seconds(2 * kMinute));
         p.browse(kHour);
       },
       kSaturday, 3600, 3600, false, false, 3600},
      {"a clock set back keeps the stored day and its count", thursday(30, 120, 20 * kMinute),
       10 * kHour,
       [](Program& p) {
         // The clock now says Tuesday, yet the 300 seconds are added to Thursday's 1200. A return
         // to an earlier date therefore gains no new allowance.
         p.clock.sleep(std::chrono::seconds(-2 * kDay));
         p.browse(5 * kMinute);
       },
       kThursday, 1500, 300, true, false, 1500},
      {"a clock set forward within the day takes nothing", thursday(60, 120, 10 * kMinute),
       9 * kHour,
       [](Program& p) {
         p.browse(kMinute);
         // Only the two browsed minutes count: 600 + 60 + 60 = 720.
         p.clock.sleep(std::chrono::seconds(5 * kHour));
         p.browse(kMinute);
       },
       kThursday, 720, 2880, false, false, 720},
      {"suspended time does not count", thursday(60, 120), 9 * kHour,
       [](Program& p) {
         p.browse(10 * kMinute);
         p.clock.sleep(std::chrono::seconds(2 * kHour));  // asleep with the site on screen
         p.pass(5 * kMinute);
       },
       kThursday, 900, 2700, false, false, 900},
      {"a kill gives back less than a minute", thursday(60, 120), 9 * kHour,
       [](Program& p) {
         // 650 seconds are counted, but the last write the meter asked for was at 600, so the kill
         // loses 50.
         p.browse(10 * kMinute + 50);
         p.kill();
       },
       kThursday, 600, 3000, false, false, 600},
      {"a normal end keeps every second", thursday(60, 120), 9 * kHour,
       [](Program& p) {
         p.browse(10 * kMinute + 50);
         p.end_normally();
       },
       kThursday, 650, 2950, false, false, 650},
      {"a restart the next day starts afresh", thursday(60, 120, 60 * kMinute), 22 * kHour,
       [](Program& p) {
         // The file holds a fully used Thursday; at 08:00 on Friday the new meter must start from
         // 0 and not from 3600.
         p.kill();
         p.clock.sleep(std::chrono::seconds(10 * kHour));
         p.browse(kMinute);
       },
       kFriday, 60, 3540, false, false, 60},
      {"a school day of 0 minutes is over at once", thursday(0, 120), 9 * kHour,
       [](Program& p) { p.tick(); }, kThursday, 0, 0, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p(c.start);
    p.clock.at(c.start.day, c.start_second);
    c.steps(p);
    // No time passes before this tick, so it adds no seconds; after a kill or a normal end it is
    // the new meter's first.
    p.tick();
    const Status s = p.now();
    EXPECT_EQ(p.live.day, c.day);
    EXPECT_EQ(s.used, c.used);
    EXPECT_EQ(s.left, c.left);
    EXPECT_EQ(s.notice, c.notice);
    EXPECT_EQ(s.over, c.over);
    EXPECT_EQ(p.file.used, c.file_used);
  }
}

TEST(Allowance, WritesAtMostOnceAMinuteWhileCounting) {
  // Eight hours on either kind of day, so the limit is not reached within the hour.
  Program p(thursday(480, 480));
  p.clock.at(kThursday, 8 * kHour);
  p.browse(kHour);
  EXPECT_EQ(p.writes, 60);
  EXPECT_EQ(p.file.used, 3600u);
  p.stop();
  p.pass(kHour);
  EXPECT_EQ(p.writes, 60);  // nothing to write while nothing counts
}

TEST(Allowance, WhenBrowsingStartsAgain) {
  const auto resume = [](std::uint32_t school, std::uint32_t weekend, Day day) {
    return status(Allowance{school, weekend, day, 0, 0}, day, kSaturdaySunday).resume_in_days;
  };
  EXPECT_EQ(resume(30, 30, kThursday), 1u);
  // Friday is a school day with 0 minutes and is passed over. With 0 on both kinds of day there is
  // no day to name, hence nothing in the last case.
  EXPECT_EQ(resume(0, 60, kThursday), 2u);  // Saturday
  EXPECT_EQ(resume(60, 0, kSaturday), 2u);  // Monday
  EXPECT_EQ(resume(0, 0, kThursday), std::nullopt);
}

TEST(Allowance, MinutesAndDates) {
  for (const std::uint64_t ok : {0ull, 15ull, 30ull, 465ull, 480ull}) EXPECT_TRUE(valid_minutes(ok)) << ok;
  // The last value is 2^32 + 15, which would pass as 15 if it were cut to 32 bits before the
  // check.
  for (const std::uint64_t bad : {1ull, 14ull, 20ull, 495ull, 4294967296ull + 15}) {
    EXPECT_FALSE(valid_minutes(bad)) << bad;
  }
  EXPECT_TRUE(valid_extra(15) && valid_extra(30) && valid_extra(60));
  // 45 is a valid daily limit but not an amount that can be given at once.
  EXPECT_FALSE(valid_extra(0) || valid_extra(45) || valid_extra(120));
  EXPECT_EQ(day_text(kThursday), "2026-12-17");
  // Days are numbered from Sunday as 0.
  EXPECT_EQ(weekday(kThursday), 4u);
  for (const char* bad : {"", "2026-2-17", "2026-02-30", "1969-12-31", "2026-12-17x",
                          "+026-12-17", "2026/12/17", "２０２６-12-17"}) {
    EXPECT_EQ(parse_day(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(parse_day("9999-12-31").has_value(), true);
}

TEST(Allowance, TimeGivenAddsUpToADayAtMost) {
  Allowance a = thursday(60, 60);
  // 40 gifts of an hour are more than a day holds, so the sum must stop at the cap.
  for (int i = 0; i < 40; ++i) give(a, 60, kThursday);
  EXPECT_EQ(a.extra, kMaxExtraMinutes);
}

TEST(Allowance, ChangingTheMinutesKeepsTodaysCountAndOffForgetsIt) {
  std::optional<Allowance> a = thursday(60, 60, 1000, 15);
  set(a, std::pair{30u, 90u}, kThursday);
  // Only the two limits change; the 1000 seconds and the 15 extra minutes stay, so new limits do
  // not hand back used time.
  EXPECT_EQ(a, (Allowance{30, 90, kThursday, 1000, 15}));
  set(a, std::nullopt, kThursday);
  EXPECT_EQ(a, std::nullopt);
  set(a, std::pair{45u, 45u}, kFriday);
  // Turning it off dropped the old count, so this starts from 0.
  EXPECT_EQ(a, (Allowance{45, 45, kFriday, 0, 0}));
}

TEST(Allowance, WeekendFollowsTheLanguagesRegion) {
  const auto days = [](const char* language) { return weekend_days(std::string(language)); };
  EXPECT_EQ(days("en"), kSaturdaySunday);
  EXPECT_EQ(days("de"), kSaturdaySunday);
  // Bit n stands for weekday n, so bits 5 and 6 are set here and bit 0 alone means Sunday.
  EXPECT_EQ(days("ar"), WeekendDays(0b1100000));  // Friday and Saturday
  EXPECT_EQ(days("hi"), WeekendDays(0b0000001));  // Sunday
  // The region in the tag decides: plain "en" gives Saturday and Sunday, "en-IN" only Sunday.
  EXPECT_EQ(days("en-IN"), WeekendDays(0b0000001));
  // Nothing ICU can place falls back to Saturday and Sunday.
  EXPECT_EQ(days("zz"), kSaturdaySunday);
  EXPECT_EQ(days("@@@"), kSaturdaySunday);
}

}  // namespace
}  // namespace brindle::allowance
