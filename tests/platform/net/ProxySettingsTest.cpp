#include "platform/net/ProxySettings.h"

#include <gtest/gtest.h>

#include "platform/net/NetErrors.h"

namespace net {
namespace {

std::vector<ProxyInfo> proxiesFor(const ProxySettings& settings, const std::string& url) {
  auto proxies = settings.proxiesForURL(url);
  EXPECT_TRUE(proxies.ok()) << url;
  return proxies.ok() ? *proxies : std::vector<ProxyInfo>{};
}

TEST(ProxySettingsTest, DirectWithoutVariables) {
  EXPECT_TRUE(proxiesFor(ProxySettings(), "http://a.example/").empty());
  EXPECT_TRUE(proxiesFor(ProxySettings::fromVariables({{"http_proxy", "  "}}), "http://a.example/").empty());
}

TEST(ProxySettingsTest, SchemeChoosesTheVariableAndLowerCaseWins) {
  auto settings = ProxySettings::fromVariables(
      {{"http_proxy", "http://cache.local:3128/"}, {"HTTP_PROXY", "ignored:1"}, {"HTTPS_PROXY", "secure.local"}});
  EXPECT_EQ(proxiesFor(settings, "http://a.example/x"),
            (std::vector<ProxyInfo>{{ProxyType::kHTTP, "cache.local", 3128}}));
  EXPECT_EQ(proxiesFor(settings, "https://a.example/x"),
            (std::vector<ProxyInfo>{{ProxyType::kHTTPS, "secure.local", 80}}));
  auto withUser = ProxySettings::fromVariables({{"http_proxy", "http://me:secret@10.0.0.1:8080"}});
  EXPECT_EQ(proxiesFor(withUser, "http://a.example/"),
            (std::vector<ProxyInfo>{{ProxyType::kHTTP, "10.0.0.1", 8080, "me", "secret"}}));
}

TEST(ProxySettingsTest, SOCKSProxiesWithTheirLoginServeBothSchemesThroughAllProxy) {
  auto settings = ProxySettings::fromVariables(
      {{"ALL_PROXY", "socks5h://me:p%40ss@tunnel.local"}, {"https_proxy", "socks4a://old.local:1085"}});
  EXPECT_EQ(proxiesFor(settings, "http://a.example/"),
            (std::vector<ProxyInfo>{{ProxyType::kSOCKS5, "tunnel.local", 1080, "me", "p@ss"}}));
  EXPECT_EQ(proxiesFor(settings, "https://a.example/"),
            (std::vector<ProxyInfo>{{ProxyType::kSOCKS4a, "old.local", 1085}}));
}

TEST(ProxySettingsTest, NoProxyListBypassesNamesSubdomainsAddressesBlocksAndPorts) {
  auto settings = ProxySettings::fromVariables(
      {{"http_proxy", "proxy:1"}, {"no_proxy", "localhost, .internal.example,music.example:8080,10.0.0.0/8,::1"}});
  for (const char* url : {"http://localhost/", "http://a.internal.example/", "http://internal.example/",
                          "http://music.example:8080/", "http://10.1.2.3/", "http://[::1]:5000/"})
    EXPECT_TRUE(proxiesFor(settings, url).empty()) << url;
  for (const char* url :
       {"http://music.example/", "http://xinternal.example/", "http://11.0.0.1/", "http://localhost.evil.example/"})
    EXPECT_EQ(proxiesFor(settings, url).size(), 1u) << url;
  auto everything = ProxySettings::fromVariables({{"http_proxy", "proxy:1"}, {"NO_PROXY", "*"}});
  EXPECT_TRUE(proxiesFor(everything, "http://any.example/").empty());
}

TEST(ProxySettingsTest, UnusableSettingsAndURLsAreErrors) {
  for (const char* value : {"ftp://f.example:21", "http://", "socks5h://h.example:99999", "https://tls.proxy:443"}) {
    auto result = ProxySettings::fromVariables({{"http_proxy", value}}).proxiesForURL("http://a.example/");
    ASSERT_FALSE(result.ok()) << value;
    EXPECT_TRUE(result.error()->is(kCFNetworkErrorDomain, kInvalidProxySetting)) << value;
  }
  auto result = ProxySettings().proxiesForURL("ftp://a.example/");
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error()->is(kCFNetworkErrorDomain, kUnsupportedURL));
}

TEST(ProxySettingsTest, SystemSettingsCanBeInjected) {
  ProxySettings::setSystemForTesting(ProxySettings::fromVariables({{"http_proxy", "injected:9"}}));
  EXPECT_EQ(proxiesFor(ProxySettings::system(), "http://a.example/"),
            (std::vector<ProxyInfo>{{ProxyType::kHTTP, "injected", 9}}));
  ProxySettings::setSystemForTesting(ProxySettings());
  EXPECT_TRUE(proxiesFor(ProxySettings::system(), "http://a.example/").empty());
  ProxySettings::setSystemForTesting(std::nullopt);
}

}  // namespace
}  // namespace net
