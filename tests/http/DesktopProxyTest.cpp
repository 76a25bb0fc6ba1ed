#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/Url.h"
#include "tests/http/EngineTestSupport.h"

namespace http::test {
namespace {

using testsupport::Reply;

constexpr const char* kSchema = "org.gnome.system.proxy";

// The desktop's own resolver: GIO's module that reads these settings. nullptr when GIO lacks it.
GProxyResolver* newDesktopResolver() {
  g_proxy_resolver_get_default();  // loads GIO's modules
  GIOExtensionPoint* point = g_io_extension_point_lookup(G_PROXY_RESOLVER_EXTENSION_POINT_NAME);
  GIOExtension* desktop = point ? g_io_extension_point_get_extension_by_name(point, "gnome") : nullptr;
  return desktop ? G_PROXY_RESOLVER(g_object_new(g_io_extension_get_type(desktop), nullptr)) : nullptr;
}

// The first proxy in the resolver's own notation ("direct://", "http://user:password@host:port",
// "socks5://host:port"); "script" for a proxy that an auto-configuration script chooses.
std::string desktopResolverAnswer(GProxyResolver* resolver, const std::string& url, bool automatic) {
  GError* error = nullptr;
  gchar** proxies = g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &error);
  if (!proxies) {
    std::string failure = error->message;
    g_error_free(error);
    return failure;
  }
  std::string first = proxies[0] ? proxies[0] : "";
  g_strfreev(proxies);
  return automatic && first != "direct://" ? "script" : first;
}

// Our choice for the URL, read through system() as a request reads it, in the same notation.
std::string desktopProxyChoice(const std::string& url, const std::string& scriptURL) {
  auto proxies = net::ProxySettings::system().proxiesForURL(url);
  if (!proxies.ok()) return proxies.error()->description();
  if (proxies->empty()) return "direct://";
  const net::ProxyInfo& proxy = proxies->front();
  if (proxy.type == net::ProxyType::kAutoConfig)
    return proxy.autoConfigURL == scriptURL ? "script" : proxy.autoConfigURL;
  const std::string unreserved = std::string(foundation::Url::kAlphanumerics) + "-._~";
  const std::string login = proxy.username.empty()
                                ? ""
                                : foundation::Url::percentEscape(proxy.username, unreserved) + ":" +
                                      foundation::Url::percentEscape(proxy.password, unreserved) + "@";
  const std::string scheme = proxy.type == net::ProxyType::kSOCKS5    ? "socks5"
                             : proxy.type == net::ProxyType::kSOCKS4a ? "socks4a"
                                                                      : "http";
  return scheme + "://" + login + proxy.host + ":" + std::to_string(proxy.port);
}

// The desktop's proxy settings held in GSettings' memory backend, never the real desktop's.
class DesktopProxyTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ::setenv("GSETTINGS_BACKEND", "memory", 1);  // before GIO picks its backend
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(name);
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kSchema, TRUE) : nullptr;
    if (!schema) return;
    g_settings_schema_unref(schema);
    settings = g_settings_new(kSchema);
  }
  void TearDown() override {
    if (settings) {
      for (const char* key : {"mode", "autoconfig-url", "ignore-hosts", "use-same-proxy"})
        g_settings_reset(settings, key);
      for (const char* scheme : {"http", "https", "ftp", "socks"}) {
        GSettings* child = g_settings_get_child(settings, scheme);
        for (const char* key : {"host", "port"}) g_settings_reset(child, key);
        g_object_unref(child);
      }
      setHTTPLogin(false, "", "");
      g_object_unref(settings);
    }
    EngineTest::TearDown();
  }

  void setProxy(const char* scheme, const char* host, int port) {
    GSettings* child = g_settings_get_child(settings, scheme);
    g_settings_set_string(child, "host", host);
    g_settings_set_int(child, "port", port);
    g_object_unref(child);
  }

  void setHTTPLogin(bool use, const char* user, const char* password) {
    GSettings* http = g_settings_get_child(settings, "http");
    g_settings_set_boolean(http, "use-authentication", use);
    g_settings_set_string(http, "authentication-user", user);
    g_settings_set_string(http, "authentication-password", password);
    g_object_unref(http);
  }

  std::vector<net::ProxyInfo> desktopProxiesFor(const std::string& url) {
    auto proxies = net::ProxySettings::fromEnvironmentOrDesktop().proxiesForURL(url);
    EXPECT_TRUE(proxies.ok()) << url;
    return proxies.ok() ? *proxies : std::vector<net::ProxyInfo>{};
  }

  GSettings* settings = nullptr;
};

#define SKIP_WITHOUT_SCHEMA() \
  if (!settings) GTEST_SKIP() << "the desktop's proxy schema is missing (Debian package gsettings-desktop-schemas)"

TEST_F(DesktopProxyTest, ManualHostsPerSchemeAndIgnoredHostsUnlessTheEnvironmentNamesAProxy) {
  SKIP_WITHOUT_SCHEMA();
  g_settings_set_string(settings, "mode", "manual");
  setProxy("http", "web.proxy", 3128);
  setProxy("socks", "tunnel.proxy", 1081);
  const char* ignored[] = {"localhost", "*.local", "10.0.0.0/8", nullptr};
  g_settings_set_strv(settings, "ignore-hosts", ignored);

  using net::ProxyType;
  EXPECT_EQ(desktopProxiesFor("http://music.example/"),
            (std::vector<net::ProxyInfo>{{ProxyType::kHTTP, "web.proxy", 3128}}));
  EXPECT_EQ(desktopProxiesFor("https://music.example/"),
            (std::vector<net::ProxyInfo>{{ProxyType::kHTTPS, "web.proxy", 3128}}))
      << "without an https host the HTTP proxy serves https";
  for (const char* url : {"http://localhost/", "http://box.local/", "https://10.1.2.3/"})
    EXPECT_TRUE(desktopProxiesFor(url).empty()) << url;

  ::setenv("http_proxy", "http://env.proxy:8080", 1);
  EXPECT_EQ(desktopProxiesFor("http://music.example/"),
            (std::vector<net::ProxyInfo>{{ProxyType::kHTTP, "env.proxy", 8080}}));
  EXPECT_TRUE(desktopProxiesFor("https://music.example/").empty()) << "the environment replaces the desktop whole";
  ::unsetenv("http_proxy");

  g_settings_set_string(settings, "mode", "none");
  EXPECT_TRUE(desktopProxiesFor("http://music.example/").empty());
}

TEST_F(DesktopProxyTest, AutomaticConfigurationFetchesAndRunsTheScript) {
  SKIP_WITHOUT_SCHEMA();
  testsupport::LoopbackServer proxy{{.proxy = true}};
  testsupport::LoopbackServer origin;
  origin.route("GET", "/page", Reply::text("page"));
  server.route("GET", "/auto.pac",
               Reply::text("function FindProxyForURL(url, host) { return \"PROXY 127.0.0.1:" +
                           std::to_string(proxy.port()) + "\"; }"));
  g_settings_set_string(settings, "mode", "auto");
  g_settings_set_string(settings, "autoconfig-url", server.url("/auto.pac").c_str());
  const char* nothing[] = {nullptr};
  g_settings_set_strv(settings, "ignore-hosts", nothing);  // the default list keeps loopback direct
  net::ProxySettings::setSystemForTesting(net::ProxySettings::fromEnvironmentOrDesktop());

  auto request = makeRequest(origin.url("/page"));
  runToEnd(request);
  EXPECT_EQ(request->responseString(), "page");
  EXPECT_EQ(proxy.requestCount(), 1u);
  EXPECT_EQ(server.requestCount("/auto.pac"), 1u);
}

TEST_F(DesktopProxyTest, AChangeMadeWhileTheProgramRunsAppliesToTheNextRequest) {
  SKIP_WITHOUT_SCHEMA();
  net::ProxySettings::setSystemForTesting(std::nullopt);  // the settings as the engine reads them
  testsupport::LoopbackServer first{{.proxy = true}};
  testsupport::LoopbackServer second{{.proxy = true}};
  server.route("GET", "/page", Reply::text("page"));
  g_settings_set_string(settings, "mode", "manual");
  const char* nothing[] = {nullptr};
  g_settings_set_strv(settings, "ignore-hosts", nothing);  // the default list keeps loopback direct
  for (auto* proxy : {&first, &second}) {
    setProxy("http", "127.0.0.1", proxy->port());
    delegate = std::make_shared<RecordingDelegate>();
    auto request = makeRequest(server.url("/page"));
    runToEnd(request);
    EXPECT_EQ(request->responseString(), "page");
    EXPECT_EQ(proxy->requestCount(), 1u) << "the proxy set before this request";
  }
}

TEST_F(DesktopProxyTest, EveryModeAndHostCombinationChoosesWhatTheDesktopsOwnResolverChooses) {
  SKIP_WITHOUT_SCHEMA();
  net::ProxySettings::setSystemForTesting(std::nullopt);
  GProxyResolver* probe = newDesktopResolver();
  if (!probe) GTEST_SKIP() << "GIO's resolver of the desktop's settings is missing (Debian package glib-networking)";
  g_object_unref(probe);
  server.route("GET", "/proxy.pac",
               Reply::text("function FindProxyForURL(url, host) { return \"PROXY 127.0.0.1:9\"; }"));
  const std::string scriptURL = server.url("/proxy.pac");
  g_settings_set_string(settings, "autoconfig-url", scriptURL.c_str());
  const char* schemes[] = {"http", "https", "ftp", "socks"};
  const char* hosts[] = {"web.proxy", "secure.proxy", "file.proxy", "tunnel.proxy"};
  const int ports[] = {3128, 3129, 2121, 1080};
  const char* ignored[] = {"localhost", "*.local", "10.0.0.0/8", "[::1]:443", "ported.example:8080", "*", nullptr};
  const char* nothing[] = {nullptr};
  const std::vector<std::string> urls = {
      "http://music.example/", "https://music.example/", "http://box.local/",           "https://10.1.2.3/",
      "http://[::1]:443/",     "https://[::1]/",         "http://ported.example:8080/", "https://ported.example:8080/",
      "http://ported.example/"};
  std::vector<std::string> mismatches;
  int compared = 0;
  for (const char* mode : {"none", "manual", "auto"}) {
    const bool automatic = std::string(mode) == "auto";
    for (int set = 0; set < 16; ++set) {
      // Hosts play no part in automatic mode, where (without a session bus for its script
      // helper) the resolver warns at every change: no hosts, and all of them.
      if (automatic && set != 0 && set != 15) continue;
      for (int variant = 0; variant < 8; ++variant) {
        g_settings_set_string(settings, "mode", mode);
        for (int i = 0; i < 4; ++i) setProxy(schemes[i], (set >> i) & 1 ? hosts[i] : "", ports[i]);
        g_settings_set_boolean(settings, "use-same-proxy", variant & 1);
        g_settings_set_strv(settings, "ignore-hosts", variant & 2 ? ignored : nothing);
        setHTTPLogin(variant & 4, "ann", "p@ss:w rd");
        GProxyResolver* resolver = newDesktopResolver();
        for (const auto& url : urls) {
          const std::string expected = desktopResolverAnswer(resolver, url, automatic);
          const std::string ours = desktopProxyChoice(url, scriptURL);
          ++compared;
          if (ours != expected)
            mismatches.push_back(std::string(mode) + " hosts " + std::to_string(set) + " variant " +
                                 std::to_string(variant) + " " + url + ": " + ours + " where GIO gives " + expected);
        }
        g_object_unref(resolver);
      }
    }
  }
  EXPECT_EQ(compared, (16 + 16 + 2) * 8 * static_cast<int>(urls.size()));
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches, the first: " << mismatches.front();
}

}  // namespace
}  // namespace http::test
