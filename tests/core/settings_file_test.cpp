/*
 * Checks the way of a Data to disk and back: settings_text lays out the text, save_settings puts
 * it in place, load_settings reads the file and parse_settings turns text into a Data again.
 * Parsing has no error result, so a refused text shows as an empty Data. Tests that write do so in
 * temporary folders of their own, and many compare the exact names left there, which is how a
 * stray temporary file shows up. The fixture tests at the end tie the format to a saved file byte
 * for byte, so a change of layout has to change that file too.
 */
#include "core/store/settings_file.hpp"

#include "core/allowance/allowance.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "core/pin/pin_lock.hpp"
#include "core/store/durable_file.hpp"
#include "core/store/path_text.hpp"
#include "tests/support/links.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle {
namespace {

using testing::TempDir;
using testing::is_link;
using testing::make_link;
using testing::names_in;
using testing::read_file;
using testing::write_file;

using namespace std::chrono_literals;

const Site kA{"Alpha", "https://alpha.example/", "alpha.example"};
const Site kB{"Beta", "https://beta.example/x", "beta.example"};

// One text and the Data it must give. An empty expected Data stands for a refused text as well as
// for one that holds nothing.
struct LoadCase {
  const char* what;
  std::string text;
  Data expected;
};

// Refusal is all or nothing: the site without a domain also costs the valid pin_hash beside it.
// Null means absent for pin_hash and language but is refused for sites. The array form takes its
// values in the order sites, pin_hash, language; values may be left out at the end, but a fourth
// is refused. Rows with a NUL are joined from std::string pieces, because a plain literal
// converted to a string would end at the NUL.
std::vector<LoadCase> load_cases() {
  // Must stay the text of kA, since the rows that splice it in expect exactly that site.
  const std::string site_a = R"({"name":"Alpha","url":"https://alpha.example/","domain":"alpha.example"})";
  return {
      {"empty object", "{}", {}},
      {"only sites", "{\"sites\":[" + site_a + "]}", {{kA}, {}, {}}},
      {"all members with white space", " \r\n\t{\"sites\": [], \"pin_hash\": \"h\", \"language\": \"de\"}\n ",
       {{}, "h", "de"}},
      {"nulls mean absent", R"({"sites":[],"pin_hash":null,"language":null})", {}},
      {"extra members are skipped",
       R"({"x":{"deep":[1,{"y":null}]},"sites":[{"name":"Alpha","z":[true],"url":"https://alpha.example/","domain":"alpha.example"}],"x":2})",
       {{kA}, {}, {}}},
      {"array form, values left out at the end", "[[" + site_a + R"(,["Beta","https://beta.example/x","beta.example"]],"h"])",
       {{kA, kB}, "h", {}}},
      {"empty array form", "[]", {}},
      {"site without domain", R"({"sites":[{"name":"a","url":"b"}],"pin_hash":"h"})", {}},
      {"known key twice", R"({"sites":[],"pin_hash":"h","sites":[]})", {}},
      {"known site key twice", R"({"sites":[{"name":"a","name":"a","url":"b","domain":"c"}]})", {}},
      {"byte-order mark", "\xEF\xBB\xBF{\"pin_hash\":\"h\"}", {}},
      {"invalid UTF-8 inside a string", "{\"pin_hash\":\"h\xC3\"}", {}},
      {"overlong UTF-8", "{\"pin_hash\":\"\xC0\xAF\"}", {}},
      {"lone surrogate escape", R"({"pin_hash":"\ud800"})", {}},
      {"trailing text", R"({"pin_hash":"h"} x)", {}},
      {"two values", R"({} {})", {}},
      {"comment", "{/* c */}", {}},
      {"truncated", R"({"sites":[{"name":"a","url":"b","domain":"c"})", {}},
      {"top level is a string", R"("sites")", {}},
      {"sites is null", R"({"sites":null})", {}},
      {"sites is an object", R"({"sites":{}})", {}},
      {"pin_hash is a number", R"({"pin_hash":5})", {}},
      {"language is an array", R"({"language":["de"]})", {}},
      {"site is a string", R"({"sites":["a"]})", {}},
      {"site member is a number", R"({"sites":[{"name":1,"url":"b","domain":"c"}]})", {}},
      {"site array too short", R"({"sites":[["a","b"]]})", {}},
      {"site array too long", R"({"sites":[["a","b","c","d"]]})", {}},
      {"top array too long", R"([[],null,null,null])", {}},
      {"empty text", "", {}},
      {"NUL after the value", "{\"sites\":[" + site_a + "]}" + '\0' + R"(,"pin_hash":"h"})", {}},
      {"NUL before the value", std::string(1, '\0') + R"({"language":"de"})", {}},
      {"NUL at the end", std::string(R"({"language":"de"})") + '\0', {}},
      {"NUL inside a string", std::string(R"({"language":"d)") + '\0' + R"(e"})", {}},
  };
}

TEST(SettingsParse, Cases) {
  for (const LoadCase& c : load_cases()) {
    EXPECT_EQ(parse_settings(c.text), c.expected) << c.what;
  }
}

TEST(SettingsParse, UnknownKeyTwiceIsSkipped) {
  // Unlike a repeated known key, which refuses the whole text, the repeated extra leaves the
  // language between its two places intact.
  const Data d = parse_settings(R"({"extra":1,"language":"fr","extra":2})");
  EXPECT_EQ(d.language, "fr");
}

TEST(SettingsParse, DeepUnknownValueNeitherCrashesNorFails) {
  // With 200000 levels, a parser that calls itself once per level could run out of stack. The nest
  // is tried first as a value to be skipped, where the language must survive, and then as the
  // whole text, which is refused.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_EQ(parse_settings(R"({"language":"fr","junk":)" + deep + "}").language, "fr");
  EXPECT_EQ(parse_settings(deep), Data{});
}

TEST(SettingsText, EmptyDataIsFiveLines) {
  // Absent values are written as null rather than left out, an empty list stays on one line, and
  // no line break follows the closing brace.
  EXPECT_EQ(settings_text({}), "{\n  \"sites\": [],\n  \"pin_hash\": null,\n  \"language\": null\n}");
}

TEST(SettingsText, LayoutAndEscapes) {
  Data d;
  d.sites = {{"Ben's \"Spiele\" \xC3\xBC/\\", "https://a.example/", "a.example"},
             {std::string("tab\there\x01\x1f\x7f\b\f\r\n", 15), "u", "b.example"}};
  d.pin_hash = "$argon2id$x";
  d.language = "de";
  EXPECT_EQ(settings_text(d),
            "{\n"
            "  \"sites\": [\n"
            "    {\n"
            "      \"name\": \"Ben's \\\"Spiele\\\" \xC3\xBC/\\\\\",\n"
            "      \"url\": \"https://a.example/\",\n"
            "      \"domain\": \"a.example\"\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"tab\\there\\u0001\\u001f\x7f\\b\\f\\r\\n\",\n"
            "      \"url\": \"u\",\n"
            "      \"domain\": \"b.example\"\n"
            "    }\n"
            "  ],\n"
            "  \"pin_hash\": \"$argon2id$x\",\n"
            "  \"language\": \"de\"\n"
            "}");
  // The escapes must also read back to the same bytes, not just look right.
  EXPECT_EQ(parse_settings(settings_text(d)), d);
}

TEST(SettingsFile, SaveCreatesFolderAndLoadsBack) {
  TempDir tmp;
  // Neither a nor b exists yet, so the save has to create both levels.
  const auto path = tmp.path() / "a" / "b" / "brindle.json";
  Data d;
  // More than the command limit and a duplicate domain: loading takes them as they are.
  for (int i = 0; i < 250; ++i) d.sites.push_back({"n" + std::to_string(i), "u", "d.example"});
  d.pin_hash = "h";
  ASSERT_TRUE(save_settings(path, d));
  EXPECT_EQ(load_settings(path).data, d);
  // The exact set also shows that no temporary file is left beside the settings.
  EXPECT_EQ(names_in(path.parent_path()), std::set<std::string>{"brindle.json"});
}

// Only a missing file is a first start. A file that reads but is unusable
// loads as the empty Data and stays as it was; one that is there but cannot
// be read is refused with its path and the reason.
TEST(SettingsFile, LoadTellsMissingAndUnusableFromUnreadable) {
  struct Case {
    const char* what;
    // Called with the path of the settings file while its folder exists and is empty, so a case
    // that needs something else there has to remove the folder itself.
    std::function<void(const std::filesystem::path&)> make;
    std::optional<std::string> unreadable;  // the end of the reason; nullopt: loads empty
  };
  // The closing brace is missing, so nothing loads, yet the PIN text is still in the file and
  // would be lost if loading rewrote it.
  const std::string broken = R"({"sites":[{"name":"a"}],"pin_hash":"keep me")";
  const std::string nul_after = R"({"language":"de"})" + std::string(1, '\0') + R"(,"pin_hash":"h"})";
  const std::vector<Case> cases = {
      {"missing", [](const auto&) {}, std::nullopt},
      {"missing folder", [](const auto& p) { std::filesystem::remove(p.parent_path()); },
       std::nullopt},
      {"not JSON", [&](const auto& p) { write_file(p, broken); }, std::nullopt},
      {"NUL after the value", [&](const auto& p) { write_file(p, nul_after); }, std::nullopt},
      {"a folder in the file's place",
       [](const auto& p) { std::filesystem::create_directory(p); }, "(Is a directory)"},
      {"a file in the folder's place",
       [](const auto& p) {
         // The empty folder has to go first, because a file cannot take the name while the folder
         // holds it.
         std::filesystem::remove(p.parent_path());
         write_file(p.parent_path(), "");
       },
       "(Not a directory)"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const auto path = tmp.path() / "settings" / "brindle.json";
    std::filesystem::create_directory(path.parent_path());
    c.make(path);
    // False for the missing folder and for the file in its place, where there are no names to list
    // before or after the load.
    const bool folder = std::filesystem::is_directory(tmp.path() / "settings");
    const auto before = folder ? names_in(tmp.path() / "settings") : std::set<std::string>{};
    const LoadedSettings loaded = load_settings(path);
    EXPECT_EQ(loaded.data, Data{}) << c.what;
    if (c.unreadable) {
      ASSERT_TRUE(loaded.unreadable) << c.what;
      // The message is checked whole: a fixed opening, the path as path_text writes it, then the
      // system's reason in brackets.
      EXPECT_EQ(*loaded.unreadable, "the settings file " + path_text(path) + " cannot be read " +
                                        *c.unreadable)
          << c.what;
    } else {
      EXPECT_EQ(loaded.unreadable, std::nullopt) << c.what;
    }
    if (folder) {
      EXPECT_EQ(names_in(tmp.path() / "settings"), before) << c.what << ": loading never writes";
    }
    // Converted to a string so that the text is compared and not the pointer.
    if (std::string(c.what) == "not JSON") EXPECT_EQ(read_file(path), broken);
  }
}

TEST(SettingsFile, HugeFileLoadsEmpty) {
  TempDir tmp;
  const auto path = tmp.path() / "brindle.json";
  std::string text = R"({"language":"de","junk":")";
  // The filler alone is as long as the limit, so the text around it takes the file over. The JSON
  // is valid and the long key is unknown, which leaves the size as the one reason to refuse it.
  text.append(kMaxSettingsBytes, 'x');
  text += "\"}";
  write_file(path, text);
  // Compares the whole result: a file that is too large counts as unusable, not as unreadable, so
  // no reason is set and the language is not picked up.
  EXPECT_EQ(load_settings(path), LoadedSettings{});
}

// Each failure leaves the previous file as it was and no temporary file
// behind. The blocking objects work even for root, for whom folder
// permissions would not.
TEST(SettingsFile, FailedSavesKeepThePreviousFile) {
  Data old_data;
  old_data.language = "old";
  Data new_data;
  new_data.language = "new";

  {  // the rename fails: a non-empty folder stands where the file goes
    TempDir tmp;
    const auto path = tmp.path() / "brindle.json";
    // The folder x inside makes the obstacle non-empty, and a rename cannot replace a folder that
    // is not empty.
    std::filesystem::create_directories(path / "x");
    EXPECT_FALSE(save_settings(path, new_data));
    // The one name is the blocking folder itself; a temporary file left by the failed save would
    // be a second.
    EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"brindle.json"});
    std::filesystem::remove_all(path);
    // With the obstacle gone the same call succeeds, so the failure above came from the obstacle
    // and not from the data.
    ASSERT_TRUE(save_settings(path, new_data));
    EXPECT_EQ(load_settings(path).data, new_data);
  }
  {  // the folder cannot be created: a file is in the way
    TempDir tmp;
    // The path below needs a folder of this name, and a regular file already has it.
    write_file(tmp.path() / "blocker", "");
    EXPECT_FALSE(save_settings(tmp.path() / "blocker" / "brindle.json", new_data));
  }
}

// What a save confirms loads again: text the loader would refuse is never
// written, whatever put it into the Data (a loaded file near the limit, say).
TEST(SettingsFile, RefusesToWriteWhatCouldNotLoadAgain) {
  struct Case {
    const char* what;
    Data data;
  };
  Data too_large;
  // The name alone fills the limit, so the keys and punctuation around it push the text over.
  too_large.sites.push_back({std::string(kMaxSettingsBytes, 'n'), "u", "d.example"});
  Data not_utf8;
  // 0xC3 opens a two-byte UTF-8 sequence that the end of the string cuts short.
  not_utf8.language = "d\xC3";
  Data largest;  // the largest text that still loads
  // Set to an empty string before measuring, because an absent language is written as null, which
  // takes four bytes where the two quotes take two. From there each l adds exactly one byte, as it
  // needs no escape.
  largest.language = "";
  largest.language->resize(kMaxSettingsBytes - settings_text(largest).size(), 'l');
  const std::vector<Case> refused = {{"larger than the loader reads", too_large},
                                     {"not UTF-8", not_utf8}};

  TempDir tmp;
  const auto path = tmp.path() / "brindle.json";
  Data old_data;
  old_data.language = "old";
  ASSERT_TRUE(save_settings(path, old_data));
  for (const Case& c : refused) {
    EXPECT_FALSE(save_settings(path, c.data)) << c.what;
    // A refused save must leave the earlier state loadable, not just return false.
    EXPECT_EQ(load_settings(path).data, old_data) << c.what;
    EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"brindle.json"}) << c.what;
  }
  // Makes sure the next save is tried exactly at the limit; one byte less would not show that the
  // limit itself is allowed.
  ASSERT_EQ(settings_text(largest).size(), kMaxSettingsBytes);
  ASSERT_TRUE(save_settings(path, largest));
  EXPECT_EQ(load_settings(path).data, largest);
}

// The bound used to keep what the commands can write under the loader's
// limit holds for the worst text: every byte an escape.
TEST(SettingsText, BoundHoldsForTheWorstText) {
  // The ten limits are small and all different, and the texts below are filled up to exactly these
  // lengths.
  const FieldLimits limits{3, 40, 100, 30, 97, 16, 4, 25, 120, 35};
  Data worst;
  for (std::uintmax_t i = 0; i < limits.sites; ++i) {
    worst.sites.push_back({std::string(limits.name, '\x01'), std::string(limits.url, '\x02'),
                           std::string(limits.domain, '\x1f')});
  }
  worst.pin_hash = std::string(limits.pin_hash, '\x03');
  worst.language = std::string(limits.language, '\x04');
  for (std::uintmax_t i = 0; i < limits.requests; ++i) {
    // The numbers are the longest of their types: the largest unsigned and the smallest signed
    // 64-bit value both take 20 characters, the latter with its minus sign. The repeated domain
    // does no harm, as this Data is measured and not parsed.
    worst.requests.push_back({std::string(limits.request_domain, '\x05'),
                              std::string(limits.request_url, '\x06'),
                              std::string(limits.request_from, '\x07'),
                              std::numeric_limits<std::uint64_t>::max(),
                              std::numeric_limits<std::int64_t>::min(),
                              std::numeric_limits<std::int64_t>::min()});
  }
  // The allowance is part of the measured text, so the bound has to leave room for it beside the
  // fields that the limits describe.
  worst.allowance = Allowance{480, 480, *allowance::parse_day("9999-12-31"),
                              std::numeric_limits<std::uint64_t>::max(), 1440};
  EXPECT_LE(settings_text(worst).size(), settings_text_bound(limits));
  worst.requests.clear();
  // Without requests their key is not written at all, and the bound for zero requests must still
  // cover the sites, the texts and the allowance.
  EXPECT_LE(settings_text(worst).size(), settings_text_bound({3, 40, 100, 30, 97, 16, 0, 0, 0, 0}));
  // With every limit zero the fixed text remains: an empty Data takes 57 bytes.
  EXPECT_LE(settings_text({}).size(), settings_text_bound({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The child's requests come after the three keys of every earlier version
// (which skip keys they do not know), and only when there are any.
TEST(SettingsText, RequestsFollowTheOtherKeysAndLoadBack) {
  Data d;
  d.sites = {kA};
  d.pin_hash = "h";
  // The quotes in the address need escapes, the negative time needs its sign, and the second
  // request has no site it came from.
  d.requests = {{"xn--bcher-kva.example", "https://xn--bcher-kva.example/\"q\"", "alpha.example", 3, -5, 1700000000},
                {"other.example", "https://other.example/", std::nullopt, 1, 7, 7}};
  const std::string text = settings_text(d);
  // The same Data without requests. Cutting its last two characters, the line break and the brace,
  // leaves the point where the comma and the new key must follow, so everything before them has to
  // match byte for byte.
  const std::string before = settings_text({{kA}, "h", {}, {}});
  EXPECT_TRUE(text.starts_with(before.substr(0, before.size() - 2) +  // all but "\n}"
                               ",\n  \"requests\": [\n    {\n      \"domain\": \"xn--bcher-kva.example\",\n"
                               "      \"url\": \"https://xn--bcher-kva.example/\\\"q\\\"\",\n"
                               "      \"from\": \"alpha.example\",\n      \"count\": 3,\n"
                               "      \"first\": -5,\n      \"last\": 1700000000\n    },\n"))
      << text;
  // A missing from is written as null, not left out, and with no allowance set the request list is
  // the last key.
  EXPECT_TRUE(text.ends_with("\"from\": null,\n      \"count\": 1,\n      \"first\": 7,\n      \"last\": 7\n    }\n  ]\n}"));
  EXPECT_EQ(parse_settings(text), d);
}

// A request list that is not as we write it is dropped on its own: the
// sites, the PIN and the language stay.
TEST(SettingsParse, AMalformedRequestListLosesOnlyTheRequests) {
  // A request that is accepted as it stands, so each case built from it differs in the one point
  // it names.
  const std::string good = R"({"domain":"a.example","url":"https://a.example/","from":null,"count":1,"first":1,"last":2})";
  const auto with = [](const std::string& member) {
    return R"({"sites":[{"name":"Alpha","url":"https://alpha.example/","domain":"alpha.example"}],)"
           R"("pin_hash":"h","language":"de",)" + member + "}";
  };
  // Builds a list of one request with a single field changed. An empty value removes the field;
  // any other is parsed as JSON, so 1.5 becomes a number while a 1 in quotes becomes a text.
  const auto one = [&](const std::string& field, const std::string& value) {
    nlohmann::json request = nlohmann::json::parse(good);
    if (value.empty()) request.erase(field); else request[field] = nlohmann::json::parse(value);
    return R"("requests":[)" + request.dump() + "]";
  };
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < 51; ++i) {
    nlohmann::json request = nlohmann::json::parse(good);
    // Each domain is different, so the list can be refused for its 51 entries but not for a
    // repeated domain.
    request["domain"] = "d" + std::to_string(i) + ".example";
    list.push_back(request);
  }
  const std::string too_many = R"("requests":)" + list.dump();
  // A repeated requests key costs just the requests, while a repeated sites key empties the whole
  // Data. The time beyond 64 bits is the largest unsigned value, which a signed 64-bit time cannot
  // hold.
  const std::vector<std::pair<const char*, std::string>> cases{
      {"not a list", R"("requests":{})"},
      {"an element not an object", R"("requests":[1])"},
      {"no count", one("count", "")},
      {"count 0", one("count", "0")},
      {"count as text", one("count", R"("1")")},
      {"negative count", one("count", "-1")},
      {"time with a fraction", one("first", "1.5")},
      {"time beyond 64 bits", one("last", "18446744073709551615")},
      {"no from", one("from", "")},
      {"from a number", one("from", "3")},
      {"empty domain", one("domain", R"("")")},
      {"domain too long", one("domain", '"' + std::string(254, 'a') + '"')},
      {"address too long", one("url", '"' + std::string(2049, 'a') + '"')},
      {"one domain twice", R"("requests":[)" + nlohmann::json::parse(good).dump() + "," +
                               nlohmann::json::parse(good).dump() + "]"},
      {"the key twice", R"("requests":[],"requests":[])"},
      {"more than 50", too_many},
  };
  // The requests are empty in every case: one bad element drops the whole list, not just itself.
  const Data kept{{kA}, "h", "de", {}};
  for (const auto& [what, member] : cases) {
    EXPECT_EQ(parse_settings(with(member)), kept) << what;
  }
  // The same file with a good list keeps it.
  EXPECT_EQ(parse_settings(with(R"("requests":[)" + good + "]")).requests.size(), 1u);
}

// Leftovers in the settings folder: none blocks a save or redirects it, and
// only stale temporary files of our own are removed (regular files, never
// through a link).
TEST(SettingsFile, LeftoversNeitherBlockNorRedirectSaves) {
  enum class Kind { file, read_only_file, link_to_file, link_to_folder };
  struct Case {
    const char* what;
    std::string name;
    Kind kind;
    // Whether a file is dated back past the age limit. Links are left as they are made.
    bool stale;
    // Whether the save is expected to delete the leftover.
    bool removed;
  };
  // The names that may go are brindle.tmp and the settings file's name, a dot, six letters or
  // digits and .tmp. Even these stay while they are fresh, since another save may still be writing
  // there, and when they are links. The near misses, with five or seven characters, a dash or
  // another ending, are old enough to go and must stay because of their names.
  const std::vector<Case> cases = {
      {"read-only brindle.tmp", "brindle.tmp", Kind::read_only_file, false, false},
      {"stale brindle.tmp of an earlier save", "brindle.tmp", Kind::read_only_file, true, true},
      {"brindle.tmp linked to a file outside", "brindle.tmp", Kind::link_to_file, true, false},
      {"brindle.tmp linked to a folder outside", "brindle.tmp", Kind::link_to_folder, true, false},
      {"stale temporary file of ours", "brindle.json.a1B2c3.tmp", Kind::file, true, true},
      {"stale read-only temporary file of ours", "brindle.json.ZZZZZZ.tmp", Kind::read_only_file,
       true, true},
      {"fresh temporary file of another save", "brindle.json.a1B2c3.tmp", Kind::file, false,
       false},
      {"our name, linked to a file outside", "brindle.json.a1B2c3.tmp", Kind::link_to_file, true,
       false},
      {"our name, linked to a folder outside", "brindle.json.a1B2c3.tmp", Kind::link_to_folder,
       true, false},
      {"five random characters", "brindle.json.a1B2c.tmp", Kind::file, true, false},
      {"seven random characters", "brindle.json.a1B2c3d.tmp", Kind::file, true, false},
      {"a character we never use", "brindle.json.a1-2c3.tmp", Kind::file, true, false},
      {"another ending", "brindle.json.a1B2c3.tmp~", Kind::file, true, false},
      {"another settings file", "other.json.a1B2c3.tmp", Kind::file, true, false},
      {"a parent's backup", "brindle.json.bak", Kind::file, true, false},
  };
  std::string not_run;
  for (const Case& c : cases) {
    TempDir tmp;
    // Holds the targets of the links, so a write or a removal that followed a link would show up
    // here.
    TempDir outside;
    const auto folder = tmp.path() / "settings";
    std::filesystem::create_directory(folder);
    const auto path = folder / "brindle.json";
    const auto leftover = folder / c.name;
    const auto target_file = outside.path() / "precious";
    const auto target_folder = outside.path() / "folder";
    write_file(target_file, "precious");
    std::filesystem::create_directory(target_folder);
    switch (c.kind) {
      case Kind::file:
      case Kind::read_only_file:
        write_file(leftover, "left over");
        // Restricted after writing, because a read-only file could not be filled by an ordinary
        // user.
        if (c.kind == Kind::read_only_file) {
          std::filesystem::permissions(leftover, std::filesystem::perms::owner_read);
        }
        if (c.stale) {
          // One minute past the limit keeps the case clear of the exact boundary and of the time
          // the test takes.
          std::filesystem::last_write_time(
              leftover, std::filesystem::file_time_type::clock::now() - kStaleTemporaryAge - 1min);
        }
        break;
      case Kind::link_to_file:
      case Kind::link_to_folder: {
        const bool to_folder = c.kind == Kind::link_to_folder;
        // make_link gives a reason when the link cannot be made, for instance where the system
        // does not permit it.
        if (auto why = make_link(to_folder ? target_folder : target_file, leftover, to_folder)) {
          not_run += std::string("\n  ") + c.what + ": " + *why;
          // Goes on with the next case of the loop, not just out of the switch, so nothing is
          // saved or checked without the link.
          continue;
        }
        break;
      }
    }

    Data d;
    d.sites = {kA};
    d.pin_hash = "h";
    EXPECT_TRUE(save_settings(path, d)) << c.what;
    EXPECT_EQ(load_settings(path).data, d) << c.what;
    // The save must leave a file of its own at the path; had it renamed a leftover link into
    // place, the path would now be a link.
    EXPECT_FALSE(is_link(path)) << c.what;
    EXPECT_EQ(read_file(target_file), "precious") << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(target_folder)) << c.what;
    std::set<std::string> expected = {"brindle.json"};
    // Checks both directions at once: a leftover that should go must be gone, and one that should
    // stay must still be there.
    if (!c.removed) expected.insert(c.name);
    EXPECT_EQ(names_in(folder), expected) << c.what;
  }
  // Comes after the loop so that the cases that can run have run and their failures count; the
  // rest is reported as skipped instead of passing unseen.
  if (!not_run.empty()) GTEST_SKIP() << "all other cases ran; not run here:" << not_run;
}

// The settings file the Linux program saved (data/settings_fixture.json):
// names in several scripts, escapes, a PIN hash, a language, a request and
// an allowance. A file written on either system loads on the other.
Data fixture_data() {
  // Must match the fixture file field by field, since one test loads that file and compares, and
  // another saves this Data and compares the bytes. Change both together.
  Data d;
  d.sites = {{"Zo\u00eb's B\u00fccher", "https://xn--bcher-kva.example/zo%C3%AB", "xn--bcher-kva.example"},
             {"\u5c71\u7530\u306e\u56f3\u9451", "https://zukan.example/", "zukan.example"},
             {"\u0645\u0643\u062a\u0628\u0629", "https://maktaba.example/", "maktaba.example"},
             {"Tab\there \"quoted\" \\ slash/", "https://a.example/?q=1&r=2", "a.example"}};
  // Kept as fixed text because hashing the same PIN again would use a new salt and give other
  // bytes than the fixture holds.
  d.pin_hash =
      "$argon2id$v=19$m=19456,t=2,p=1$/Gmwkh93lkNL/kYL9vt6Wg$6/JZnEaqqq3GzBBB+10s6Sg18c/PxUNCiIWg3BNJxPE";
  d.language = "ja";
  d.requests = {{"xn--bcher-kva.example", "https://xn--bcher-kva.example/", "zukan.example", 2,
                 1767225600, 1767229200}};
  d.allowance = Allowance{60, 90, *allowance::parse_day("2026-01-01"), 1800, 15};
  return d;
}

std::filesystem::path fixture_path() {
  // Built from the source folder the build passes in, so the test finds the file whatever folder
  // it is started from.
  return path_from_text(BRINDLE_SOURCE_DIR) / "tests" / "core" / "data" / "settings_fixture.json";
}

TEST(SettingsFixture, LoadsWithTheSameSitesPinAndLanguage) {
  const LoadedSettings loaded = load_settings(fixture_path());
  ASSERT_EQ(loaded.unreadable, std::nullopt);
  EXPECT_EQ(loaded.data, fixture_data());
  ASSERT_TRUE(loaded.data.pin_hash);
  // Shows that the hash survived the file in usable form: the right PIN matches and its neighbour
  // does not.
  EXPECT_TRUE(pin::matches(*loaded.data.pin_hash, "2468"));
  EXPECT_FALSE(pin::matches(*loaded.data.pin_hash, "2469"));
}

TEST(SettingsFixture, SavingTheSameDataWritesTheSameBytes) {
  TempDir tmp;
  // A folder with a space and letters from two scripts, which the save has to create. The u8
  // prefix marks the name as UTF-8, so the path does not depend on the system's own encoding.
  const auto path = tmp.path() / u8"Zo\u00eb \u5c71\u7530" / "brindle.json";
  ASSERT_TRUE(save_settings(path, fixture_data()));
  // Stricter than loading back: key order, indentation, escapes and the end of the file must all
  // be the same.
  EXPECT_EQ(read_file(path), read_file(fixture_path()));
}

}  // namespace
}  // namespace brindle
