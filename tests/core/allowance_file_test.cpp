// The allowance in brindle.json: an added key after every earlier one,
// written only while a parent has it on, and dropped alone when malformed.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/allowance/allowance.hpp"
#include "core/store/settings_file.hpp"

namespace brindle {
namespace {

const Site kA{"Alpha", "https://alpha.example/", "alpha.example"};
const Allowance kOn{30, 120, *allowance::parse_day("2026-12-17"), 1234, 15};

TEST(AllowanceFile, FollowsEveryOtherKeyAndLoadsBack) {
  Data d{{kA}, "h", "de", {{"other.example", "https://other.example/", std::nullopt, 1, 7, 7}}, kOn};
  const std::string text = settings_text(d);
  Data without = d;
  without.allowance.reset();
  const std::string before = settings_text(without);
  // The text without an allowance ends in a newline and a brace. Those 2 characters are cut off,
  // the new member is joined on with a comma and the brace is put back, so the bytes before it
  // must be unchanged.
  EXPECT_EQ(text, before.substr(0, before.size() - 2) +
                      ",\n  \"allowance\": {\n    \"school\": 30,\n    \"weekend\": 120,\n"
                      "    \"day\": \"2026-12-17\",\n    \"used\": 1234,\n    \"extra\": 15\n  }\n}");
  EXPECT_EQ(parse_settings(text), d);
  // Off writes the file exactly as before the allowance existed.
  EXPECT_EQ(before.find("allowance"), std::string::npos);
}

TEST(AllowanceFile, AMalformedAllowanceLosesOnlyItself) {
  const std::string good =
      R"({"school":30,"weekend":120,"day":"2026-12-17","used":1234,"extra":15})";
  // Wraps one member in a file whose other keys are valid, to show what survives beside it.
  const auto with = [](const std::string& member) {
    return R"({"sites":[{"name":"Alpha","url":"https://alpha.example/","domain":"alpha.example"}],)"
           R"("pin_hash":"h","language":"de",)" + member + "}";
  };
  const auto one = [&](const std::string& field, const std::string& value) {
    nlohmann::json a = nlohmann::json::parse(good);
    // An empty value removes the field; any other is read as JSON, so 20 becomes a number and "30"
    // with its quotes a string.
    if (value.empty()) a.erase(field); else a[field] = nlohmann::json::parse(value);
    return R"("allowance":)" + a.dump();
  };
  // Some values miss by little: 495 is a multiple of 15 but above 480, and 1441 is one minute more
  // than a day. The doubled key holds two good copies and is still refused.
  const std::vector<std::pair<const char*, std::string>> cases{
      {"not an object", R"("allowance":[30,120])"},
      {"null", R"("allowance":null)"},
      {"no day", one("day", "")},
      {"no used", one("used", "")},
      {"minutes off the steps", one("school", "20")},
      {"minutes beyond 8 hours", one("weekend", "495")},
      {"minutes as text", one("school", R"("30")")},
      {"negative used", one("used", "-1")},
      {"used with a fraction", one("used", "1.5")},
      {"extra beyond a day", one("extra", "1441")},
      {"a date that does not exist", one("day", R"("2026-02-30")")},
      {"a date in another form", one("day", R"("17.12.2026")")},
      {"the key twice", R"("allowance":)" + good + R"(,"allowance":)" + good},
  };
  const Data kept{{kA}, "h", "de", {}, std::nullopt};
  for (const auto& [what, member] : cases) {
    // Comparing the whole Data shows that the site, the PIN hash and the language were still
    // loaded.
    EXPECT_EQ(parse_settings(with(member)), kept) << what;
  }
  // The unaltered object loads through the same wrapper, so the refusals above come from the
  // altered member.
  EXPECT_EQ(parse_settings(with(R"("allowance":)" + good)).allowance, kOn);
  // Members of a later version are skipped.
  EXPECT_EQ(parse_settings(with(one("bedtime", R"("20:00")"))).allowance, kOn);
}

}  // namespace
}  // namespace brindle
