// Signatures made by the real minisign tool (at build time, see
// make_fixtures.py), checked by our verifier.
#include "update/minisign.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "fixtures.hpp"

namespace brindle::update {
namespace {

using namespace test;

std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Splits a .minisig file into its four lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string join(const std::vector<std::string>& l) {
  std::string text;
  for (const auto& line : l) text += line + "\n";
  return text;
}

// Flips one bit of the Base64 line's decoded byte at offset.
std::string flip_in_base64(const std::string& line, size_t offset) {
  std::string raw = *base64_decode(line);
  raw[offset] = static_cast<char>(raw[offset] ^ 1);
  return base64_encode(raw);
}

class Minisign : public ::testing::Test {
 protected:
  static PublicKey load(const std::string& name) {
    auto parsed = parse_public_key_file(fixture(name + ".pub"));
    EXPECT_TRUE(parsed) << parsed.error();
    return parsed ? *parsed : PublicKey{};
  }

  // The signature of the message, by first unless named.
  static std::string signature(bool legacy, const std::string& of = "message") {
    return fixture(of + (legacy ? ".legacy.minisig" : ".minisig"));
  }

  std::optional<std::string> check(const std::string& sig_text, const std::string& key,
                                   const std::string& data) {
    auto sig = parse_signature_file(sig_text);
    if (!sig) return "unreadable: " + sig.error();
    const auto in_memory = verify_signature(load(key), *sig, bytes_of(data));
    EXPECT_EQ(check_file(*sig, key, data), in_memory) << "the same answer from a file";
    return in_memory;
  }

  // As the updater checks a download: from the file it was written to.
  std::optional<std::string> check_file(const Signature& sig, const std::string& key,
                                        const std::string& data) {
    const fs::path path = dir.path() / "downloaded";
    write_file(path, data);
    OpenedFile opened(path);
    return verify_file_signature(load(key), sig, opened.file());
  }

  TempDir dir;
  const std::string message = fixture("message");
};

TEST_F(Minisign, KeyIdIsTheOneTheToolNames) {
  // The comment line reads "untrusted comment: minisign public key <ID>".
  std::string comment = lines(fixture("first.pub"))[0];
  EXPECT_EQ(comment, "untrusted comment: minisign public key " + key_id_text(load("first").key_id));
  // The tool writes no leading zeros: the id the fixture's random key gets
  // has one only now and then, so the case is also pinned here (as the tool
  // named such a key).
  EXPECT_EQ(key_id_text(KeyId{0x5A, 0x42, 0xEC, 0xB4, 0xEC, 0x74, 0xA8, 0x0C}), "CA874ECB4EC425A");
  EXPECT_EQ(key_id_text(KeyId{}), "0");
}

TEST_F(Minisign, AcceptsBothFormsOfTheTool) {
  ASSERT_EQ(message, std::string("package bytes\0with a zero", 25));
  for (bool legacy : {false, true}) {
    std::string sig_text = signature(legacy);
    auto sig = parse_signature_file(sig_text);
    ASSERT_TRUE(sig) << sig.error();
    EXPECT_EQ(sig->prehashed, !legacy);
    EXPECT_EQ(sig->trusted_comment, "timestamp:1700000000\tfile:package");
    EXPECT_EQ(verify_signature(load("first"), *sig, bytes_of(message)), std::nullopt);
    // CRLF line endings, as an editor on another system might leave them.
    std::string crlf;
    for (const auto& line : lines(sig_text)) crlf += line + "\r\n";
    EXPECT_EQ(check(crlf, "first", message), std::nullopt) << "legacy=" << legacy;
  }
}

TEST_F(Minisign, RejectsEveryTampering) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    auto l = lines(signature(legacy));
    auto with = [&](size_t index, std::string replacement) {
      auto copy = l;
      copy[index] = std::move(replacement);
      return join(copy);
    };
    std::string other_id = base64_decode(lines(fixture("second.pub"))[1])->substr(2, 8);
    std::string raw_sig = *base64_decode(l[1]);

    EXPECT_NE(check(join(l), "first", message + "x"), std::nullopt) << "tampered package";
    EXPECT_NE(check(with(1, flip_in_base64(l[1], 20)), "first", message), std::nullopt)
        << "tampered signature";
    EXPECT_NE(check(with(2, l[2] + "!"), "first", message), std::nullopt) << "tampered comment";
    EXPECT_NE(check(with(3, flip_in_base64(l[3], 5)), "first", message), std::nullopt)
        << "tampered global signature";
    EXPECT_NE(check(with(1, base64_encode(raw_sig.replace(2, 8, other_id))), "first", message),
              std::nullopt)
        << "key id of another key";
    EXPECT_NE(check(join(l), "second", message), std::nullopt) << "checked with another key";
  }
  auto other_signed = check(fixture("message.second.minisig"), "first", message);
  ASSERT_NE(other_signed, std::nullopt);
  EXPECT_NE(other_signed->find("another key"), std::string::npos) << *other_signed;
}

// A file read in many pieces, the last one short, in both forms.
TEST_F(Minisign, ChecksALargeFileFromDisk) {
  const std::string large = fixture("large");
  ASSERT_GT(large.size(), size_t{3} << 16);
  for (bool legacy : {false, true}) {
    auto sig = parse_signature_file(signature(legacy, "large"));
    ASSERT_TRUE(sig) << sig.error();
    EXPECT_EQ(check_file(*sig, "first", large), std::nullopt) << "legacy=" << legacy;
    std::string changed = large;
    changed[(size_t{2} << 16) + 5] ^= 1;
    EXPECT_EQ(check_file(*sig, "first", changed), "The update package does not match its signature")
        << "legacy=" << legacy;
  }
}

TEST_F(Minisign, ExplainsWhatFailed) {
  auto l = lines(signature(false));
  l[2] += " (edited)";
  EXPECT_EQ(check(join(l), "first", message),
            "The trusted comment of the update signature does not match");
  EXPECT_EQ(check(signature(false), "first", "another package"),
            "The update package does not match its signature");
}

// Shapes of a signature file beside what `minisign -V` says of each. Blank
// lines after the four lines are harmless and accepted like the tool does;
// text there is not part of the format, and we refuse it although the tool
// reads no further than the fourth line.
struct Shape {
  const char* shape;
  std::string text;
  bool accepted;
  bool tool_accepts;
};

std::vector<Shape> shapes() {
  auto l = lines(fixture("message.minisig"));
  const std::string four = join(l);
  std::string crlf;
  for (const auto& line : l) crlf += line + "\r\n";
  return {
      {"ends with a newline", four, true, true},
      {"no final newline", four.substr(0, four.size() - 1), true, true},
      {"a blank line after", four + "\n", true, true},
      {"several blank lines after", four + "\n\n\n", true, true},
      {"spaces and tabs after", four + "  \t\n\t\n", true, true},
      {"CRLF endings and a blank line", crlf + "\r\n", true, true},
      {"text after", four + "extra\n", false, true},
      {"a second signature after", four + four, false, true},
      {"a space after the global signature", join({l[0], l[1], l[2], l[3] + " "}), false, false},
      {"a blank line inside", join({l[0], "", l[1], l[2], l[3]}), false, false},
      {"three lines", join({l[0], l[1], l[2]}), false, false},
  };
}

TEST_F(Minisign, TrailingLines) {
  for (const Shape& c : shapes()) {
    auto sig = parse_signature_file(c.text);
    const bool accepted =
        sig && verify_signature(load("first"), *sig, bytes_of(message)) == std::nullopt;
    EXPECT_EQ(accepted, c.accepted) << c.shape << ": " << sig.error();
  }
}

TEST_F(Minisign, TrailingLinesAsTheToolTakesThem) {
  const fs::path file = dir.path() / "message";
  write_file(file, message);
  for (const Shape& c : shapes()) {
    const auto tool = minisign_tool_accepts(fixtures() / "first.pub", file, c.text);
    if (!tool)
      GTEST_SKIP() << "The minisign tool does not run here (Windows under Wine); the Linux "
                      "build holds these shapes against its verdicts";
    EXPECT_EQ(*tool, c.tool_accepts) << c.shape;
  }
}

TEST_F(Minisign, RefusesMalformedFiles) {
  auto l = lines(signature(false));
  std::string raw_sig = *base64_decode(l[1]);
  const std::vector<std::string> bad_signatures = {
      "",
      join({l[0], l[1], l[2]}),                                  // no global signature
      join({"comment: x", l[1], l[2], l[3]}),                    // untrusted prefix missing
      join({l[0], l[1], "comment: x", l[3]}),                    // trusted prefix missing
      join({l[0], l[1] + "A", l[2], l[3]}),                      // not Base64
      join({l[0], l[1].substr(0, l[1].size() - 4), l[2], l[3]}), // too short
      join({l[0], base64_encode(std::string(raw_sig).replace(0, 2, "Xy")), l[2], l[3]}),
      join({l[0], l[1], l[2], l[3], "extra"}),
  };
  for (const auto& text : bad_signatures) {
    const auto sig = parse_signature_file(text);
    EXPECT_FALSE(sig) << text;
    EXPECT_FALSE(sig.error().empty());
  }
  auto k = lines(fixture("first.pub"));
  std::string raw_key = *base64_decode(k[1]);
  for (const auto& text : std::vector<std::string>{
           "", k[1] + "\n", join({"comment", k[1]}), join({k[0], k[1].substr(1)}),
           join({k[0], base64_encode(raw_key.replace(0, 2, "ED"))})}) {
    EXPECT_FALSE(parse_public_key_file(text)) << text;
  }
}

}  // namespace
}  // namespace brindle::update
