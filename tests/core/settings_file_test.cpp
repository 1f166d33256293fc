#include "core/store/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.hpp"

namespace brindle {
namespace {

using testing::TempFolder;
using testing::read_file;
using testing::write_file;

const Site kA{"Alpha", "https://alpha.example/", "alpha.example"};
const Site kB{"Beta", "https://beta.example/x", "beta.example"};

struct LoadCase {
  const char* what;
  std::string text;
  Data expected;
};

std::vector<LoadCase> load_cases() {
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
  };
}

TEST(SettingsParse, Cases) {
  for (const LoadCase& c : load_cases()) {
    EXPECT_EQ(parse_settings(c.text), c.expected) << c.what;
  }
}

TEST(SettingsParse, UnknownKeyTwiceIsSkipped) {
  const Data d = parse_settings(R"({"extra":1,"language":"fr","extra":2})");
  EXPECT_EQ(d.language, "fr");
}

TEST(SettingsParse, DeepUnknownValueNeitherCrashesNorFails) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_EQ(parse_settings(R"({"language":"fr","junk":)" + deep + "}").language, "fr");
  EXPECT_EQ(parse_settings(deep), Data{});
}

TEST(SettingsText, EmptyDataIsFiveLines) {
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
  EXPECT_EQ(parse_settings(settings_text(d)), d);
}

TEST(SettingsFile, SaveCreatesFolderAndLoadsBack) {
  TempFolder tmp;
  const auto path = tmp.path() / "a" / "b" / "brindle.json";
  Data d;
  // More than the command limit and a duplicate domain: loading takes them as they are.
  for (int i = 0; i < 250; ++i) d.sites.push_back({"n" + std::to_string(i), "u", "d.example"});
  d.pin_hash = "h";
  ASSERT_TRUE(save_settings(path, d));
  EXPECT_EQ(load_settings(path), d);
  EXPECT_FALSE(std::filesystem::exists(temporary_path(path)));
  EXPECT_EQ(temporary_path(path).filename(), "brindle.tmp");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SettingsFile, UnusableFilesLoadEmptyAndStayUntouched) {
  TempFolder tmp;
  const auto path = tmp.path() / "brindle.json";
  EXPECT_EQ(load_settings(path), Data{});  // missing
  const std::string broken = R"({"sites":[{"name":"a"}],"pin_hash":"keep me")";
  write_file(path, broken);
  EXPECT_EQ(load_settings(path), Data{});
  EXPECT_EQ(read_file(path), broken);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);  // a folder where the file should be
  EXPECT_EQ(load_settings(path), Data{});
}

TEST(SettingsFile, HugeFileLoadsEmpty) {
  TempFolder tmp;
  const auto path = tmp.path() / "brindle.json";
  std::string text = R"({"language":"de","junk":")";
  text.append(kMaxSettingsBytes, 'x');
  text += "\"}";
  write_file(path, text);
  EXPECT_EQ(load_settings(path), Data{});
}

// Each failure leaves the previous file as it was. The blocking objects work
// even for root, for whom folder permissions would not.
TEST(SettingsFile, FailedSavesKeepThePreviousFile) {
  Data old_data;
  old_data.language = "old";
  Data new_data;
  new_data.language = "new";

  {  // brindle.tmp cannot be created: a folder has its name
    TempFolder tmp;
    const auto path = tmp.path() / "brindle.json";
    ASSERT_TRUE(save_settings(path, old_data));
    std::filesystem::create_directory(temporary_path(path));
    EXPECT_FALSE(save_settings(path, new_data));
    EXPECT_EQ(load_settings(path), old_data);
  }
  {  // the rename fails: a non-empty folder stands where the file goes
    TempFolder tmp;
    const auto path = tmp.path() / "brindle.json";
    std::filesystem::create_directories(path / "x");
    EXPECT_FALSE(save_settings(path, new_data));
    EXPECT_TRUE(std::filesystem::exists(temporary_path(path)));  // left for the next save
    std::filesystem::remove_all(path);
    ASSERT_TRUE(save_settings(path, new_data));  // the next save rewrites it
    EXPECT_EQ(load_settings(path), new_data);
  }
  {  // the folder cannot be created: a file is in the way
    TempFolder tmp;
    write_file(tmp.path() / "blocker", "");
    EXPECT_FALSE(save_settings(tmp.path() / "blocker" / "brindle.json", new_data));
  }
}

}  // namespace
}  // namespace brindle
