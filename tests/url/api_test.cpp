// Direct tests of the typed API: what the conformance data does not show
// (host kinds, numeric ports, IPv6 compression, ill-formed UTF-8).
#include <gtest/gtest.h>

#include <string>

#include "core/url/url.hpp"

namespace brindle::url {
namespace {

struct HostCase {
  const char* input;
  HostKind kind;
  const char* host;
};

TEST(UrlApi, HostKinds) {
  const HostCase cases[] = {
      {"https://Example.COM/", HostKind::domain, "example.com"},
      {"https://bücher.example/", HostKind::domain, "xn--bcher-kva.example"},
      {"http://0x7f.1/", HostKind::ipv4, "127.0.0.1"},
      {"http://4294967295/", HostKind::ipv4, "255.255.255.255"},
      {"http://[::ffff:192.168.0.1]/", HostKind::ipv6, "[::ffff:c0a8:1]"},
      {"foo://Host%41/", HostKind::opaque, "Host%41"},
      {"foo:///path", HostKind::empty, ""},
      {"file:///etc", HostKind::empty, ""},
      {"file://localhost/etc", HostKind::empty, ""},
      {"mailto:someone@example.com", HostKind::none, ""},
      {"foo:/path", HostKind::none, ""},
  };
  for (const auto& c : cases) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->host_kind(), c.kind) << c.input;
    EXPECT_EQ(url->host(), c.host) << c.input;
  }
}

TEST(UrlApi, Ipv6Compression) {
  const std::pair<const char*, const char*> cases[] = {
      {"[0:0:0:0:0:0:0:0]", "::"},
      {"[1:0:0:0:0:0:0:0]", "1::"},
      {"[0:0:1:0:0:0:1:0]", "0:0:1::1:0"},      // the longest run wins
      {"[1:0:0:2:0:0:3:4]", "1::2:0:0:3:4"},    // first of equal runs
      {"[1:0:2:3:4:5:6:7]", "1:0:2:3:4:5:6:7"}, // a single zero stays
      {"[ABCD::0012:1.2.3.4]", "abcd::12:102:304"},
  };
  for (const auto& [host, compressed] : cases) {
    const auto url = parse(std::string("http://") + host + "/");
    ASSERT_TRUE(url) << host;
    EXPECT_EQ(url->ipv6_compressed(), compressed) << host;
    EXPECT_EQ(url->host(), std::string("[") + compressed + "]") << host;
  }
}

TEST(UrlApi, PortNumbers) {
  EXPECT_EQ(parse("http://a:80/")->port_number(), std::nullopt);  // default port
  EXPECT_EQ(parse("ws://a:443/")->port_number(), 443);
  EXPECT_EQ(parse("https://a:00008080/")->port_number(), 8080);
  EXPECT_EQ(parse("foo://a:65535/")->port_number(), 65535);
  EXPECT_FALSE(parse("foo://a:65536/"));
  EXPECT_FALSE(parse("http://a:99999999999999999999/"));
}

// Ill-formed UTF-8 counts as U+FFFD wherever it appears.
TEST(UrlApi, IllFormedUtf8) {
  const std::pair<std::string, const char*> cases[] = {
      {"http://a/\xFF", "http://a/%EF%BF%BD"},
      {"http://a/\xE2\x82", "http://a/%EF%BF%BD"},             // truncated sequence
      {"http://a/\xE2\x82x", "http://a/%EF%BF%BDx"},           // the 'x' survives
      {"http://a/\xED\xA0\x80", "http://a/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // surrogate
      {"http://a/?\xC0\xAF#\xF5", "http://a/?%EF%BF%BD%EF%BF%BD#%EF%BF%BD"},
      {"foo://h\x80/", "foo://h%EF%BF%BD/"},
      {"sc:\xF0\x9F\x98", "sc:%EF%BF%BD"},
  };
  for (const auto& [input, href] : cases) {
    const auto url = parse(input);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->href(), href);
  }
  // In a domain it is U+FFFD too, which IDNA refuses, raw or percent-encoded.
  EXPECT_FALSE(parse("http://a\xFF.com/"));
  EXPECT_FALSE(parse("http://a%FF.com/"));
}

TEST(UrlApi, DomainToAscii) {
  EXPECT_EQ(domain_to_ascii("Faß.DE"), "xn--fa-hia.de");
  EXPECT_EQ(domain_to_ascii("a_b.example"), "a_b.example");
  EXPECT_EQ(domain_to_ascii("a_b.example", true), std::nullopt);  // STD3 rules when strict
  EXPECT_EQ(domain_to_ascii("a\xE2\x80\x8D" "b"), std::nullopt);   // ZWJ: CheckJoiners
  EXPECT_EQ(domain_to_ascii("a b"), std::nullopt);                 // forbidden code point
  EXPECT_EQ(domain_to_ascii(""), std::nullopt);
}

}  // namespace
}  // namespace brindle::url
