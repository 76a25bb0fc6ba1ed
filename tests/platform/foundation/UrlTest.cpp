#include "platform/foundation/Url.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

std::string resolved(std::string_view base, std::string_view reference) {
  auto url = Url::parse(base)->resolve(reference);
  return url ? url->absoluteString() : "<" + url.error()->description() + ">";
}

TEST(UrlTest, ParsesEveryPart) {
  auto url = Url::parse("HTTP://user:pa%20ss@Example.com:8080/a%20b/c.mp3?x=1&y=%2F#frag");
  ASSERT_TRUE(url.ok()) << url.error()->debugText();
  EXPECT_EQ(url->scheme(), "http");
  EXPECT_EQ(url->absoluteString(), "http://user:pa%20ss@Example.com:8080/a%20b/c.mp3?x=1&y=%2F#frag");
  EXPECT_EQ(url->host(), "Example.com");
  EXPECT_EQ(url->port(), 8080);
  EXPECT_EQ(url->user(), "user");
  EXPECT_EQ(url->password(), "pa ss");
  EXPECT_EQ(url->path(), "/a b/c.mp3");
  EXPECT_EQ(url->query(), "x=1&y=%2F");
  EXPECT_EQ(url->fragment(), "frag");
}

TEST(UrlTest, AbsentPartsAreToldFromEmptyOnes) {
  auto plain = Url::parse("http://radio.example.com");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->port(), std::nullopt);
  EXPECT_EQ(plain->user(), std::nullopt);
  EXPECT_EQ(plain->query(), std::nullopt);
  EXPECT_EQ(plain->fragment(), std::nullopt);
  EXPECT_EQ(plain->path(), "");

  auto empty = Url::parse("http://h:/p?");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->port(), std::nullopt);
  EXPECT_EQ(empty->query(), "");

  auto ipv6 = Url::parse("http://[::1]:81/x");
  ASSERT_TRUE(ipv6.ok());
  EXPECT_EQ(ipv6->host(), "::1");
  EXPECT_EQ(ipv6->port(), 81);
}

TEST(UrlTest, RefusesWhatIsNotAnAbsoluteUrl) {
  for (std::string_view bad : {"", "/relative/path", "http://h/a b", "http://h:70000/", "ht tp://h/", "http://h/%zz"}) {
    auto url = Url::parse(bad);
    ASSERT_FALSE(url.ok()) << bad;
    EXPECT_TRUE(url.error()->is(kUrlErrorDomain, kMalformedUrlError));
  }
}

TEST(UrlTest, ResolvesReferencesAgainstABase) {
  EXPECT_EQ(resolved("http://h/a/b/c", "../d?q"), "http://h/a/d?q");
  EXPECT_EQ(resolved("http://h/a/b/c", "/root"), "http://h/root");
  EXPECT_EQ(resolved("http://h/a/b/c", "d"), "http://h/a/b/d");
  EXPECT_EQ(resolved("https://h/a", "//other:8443/x"), "https://other:8443/x");
  EXPECT_EQ(resolved("http://h/a", "https://elsewhere/y"), "https://elsewhere/y");
  EXPECT_EQ(resolved("http://h/a?x#f", "?y"), "http://h/a?y");
  EXPECT_EQ(resolved("http://h/a/b", "../../../x"), "http://h/x");
  EXPECT_FALSE(Url::parse("http://h/")->resolve("a b").ok());
}

TEST(UrlTest, PercentEscapingWithAnExplicitAllowedSet) {
  std::string allowed = std::string(Url::kAlphanumerics) + "-_.";
  EXPECT_EQ(Url::percentEscape("a b&c=d/é中", allowed), "a%20b%26c%3Dd%2F%C3%A9%E4%B8%AD");
  EXPECT_EQ(Url::percentEscape("100%+~*", allowed), "100%25%2B%7E%2A");
  EXPECT_EQ(Url::percentEscape("a-b_c.d", allowed), "a-b_c.d");
  EXPECT_EQ(Url::percentEscape("a/b", std::string(Url::kAlphanumerics) + "/"), "a/b");
  EXPECT_EQ(Url::percentEscape(std::string("\0x", 2), allowed), "%00x");
  EXPECT_EQ(Url::percentEscape("", allowed), "");
}

TEST(UrlTest, PercentUnescapingRefusesBrokenEscapes) {
  EXPECT_EQ(*Url::percentUnescape("a%20b%E4%B8%AD+"), "a b中+");
  EXPECT_EQ(*Url::percentUnescape("%2f%2F"), "//");
  for (std::string_view bad : {"%", "%4", "%zz", "a%g1"}) {
    auto text = Url::percentUnescape(bad);
    ASSERT_FALSE(text.ok()) << bad;
    EXPECT_TRUE(text.error()->is(kUrlErrorDomain, kMalformedUrlError));
  }
}

}  // namespace
}  // namespace foundation
