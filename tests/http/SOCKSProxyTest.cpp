#include <gtest/gtest.h>

#include "platform/net/HTTPReadStream.h"
#include "platform/net/NetErrors.h"
#include "tests/http/EngineTestSupport.h"
#include "tests/http/SOCKSServers.h"

namespace http::test {
namespace {

using testsupport::Reply;

// Requests through real SOCKS servers: microsocks (SOCKS5, with or without a login) and Dante
// (SOCKS4 and SOCKS5, refusing one port).
class SOCKSProxyTest : public EngineTest {
 protected:
  std::string startMicrosocks(const std::string& user = "", const std::string& password = "") {
    if (MicrosocksServer::program().empty()) return "skip";
    return microsocks.start(user, password);
  }

  std::shared_ptr<HTTPRequest> through(const std::string& url, const std::string& type, int port) {
    delegate = std::make_shared<RecordingDelegate>();
    auto request = makeRequest(url);
    request->setProxy("127.0.0.1", port);
    request->setProxyType(type);
    return request;
  }

  // The failure's lower-level error, which says what the proxy did.
  foundation::ErrorPtr cause(const HTTPRequest& request) {
    EXPECT_TRUE(request.error());
    return request.error() ? request.error()->underlying() : nullptr;
  }

  MicrosocksServer microsocks;
};

#define START_OR_SKIP(failure)                                                                         \
  if (const std::string started = (failure); started == "skip")                                        \
    GTEST_SKIP() << "the SOCKS server is not installed (Debian packages microsocks and dante-server)"; \
  else                                                                                                 \
    ASSERT_TRUE(started.empty()) << started

TEST_F(SOCKSProxyTest, HTTPAndHTTPSGoThroughALoggedInTunnelThatIsReused) {
  START_OR_SKIP(startMicrosocks("sam", "open sesame"));
  testsupport::LoopbackServer secure({.tls = true});
  net::HTTPReadStream::setAdditionalTrustedCertificates(secure.certificatePEM());
  server.route("GET", "/plain", Reply::text("plain"));
  secure.route("GET", "/secret", Reply::text("secret"));
  for (int round = 0; round < 2; ++round) {
    for (const auto& url : {server.url("/plain"), secure.url("/secret")}) {
      auto request = through(url, "SOCKS", microsocks.port());
      request->setProxyUsername("sam");
      request->setProxyPassword("open sesame");
      runToEnd(request);
      EXPECT_EQ(request->responseString(), url.ends_with("/plain") ? "plain" : "secret") << url;
    }
  }
  net::HTTPReadStream::setAdditionalTrustedCertificates("");
  EXPECT_EQ(microsocks.tunnels(), 2) << "the second request to each host reuses the tunnel";
  EXPECT_EQ(server.acceptedConnections(), 1);
  EXPECT_EQ(secure.acceptedConnections(), 1);
  EXPECT_EQ(secure.requests().front().overTLS, true);
}

TEST_F(SOCKSProxyTest, AWrongPasswordOrNoneIsAClearErrorAndNeverRidesAKeptTunnel) {
  START_OR_SKIP(startMicrosocks("sam", "open sesame"));
  server.route("GET", "/plain", Reply::text("plain"));
  auto right = through(server.url("/plain"), "SOCKS5", microsocks.port());
  right->setProxyUsername("sam");
  right->setProxyPassword("open sesame");
  runToEnd(right);
  ASSERT_EQ(right->responseString(), "plain");  // its tunnel is kept for reuse

  auto wrong = through(server.url("/plain"), "SOCKS5", microsocks.port());
  wrong->setProxyUsername("sam");
  wrong->setProxyPassword("guess");
  runToEnd(wrong);
  ASSERT_TRUE(cause(*wrong));
  EXPECT_TRUE(cause(*wrong)->is(net::kCFNetworkErrorDomain, net::kSOCKSBadCredentials));
  EXPECT_EQ(cause(*wrong)->description(), "The SOCKS proxy refused the user name and password");

  auto none = through(server.url("/plain"), "SOCKS5", microsocks.port());
  runToEnd(none);
  ASSERT_TRUE(cause(*none));
  EXPECT_EQ(cause(*none)->description(), "The SOCKS proxy asks for a user name and password");
  EXPECT_EQ(server.requestCount(), 1u) << "only the request with the right password reached the host";
}

TEST_F(SOCKSProxyTest, DanteRefusingTheTunnelIsAClearErrorAndSOCKS4GoesThrough) {
  if (DanteServer::program().empty()) GTEST_SKIP() << "Dante is not installed (Debian package dante-server)";
  testsupport::LoopbackServer refused;
  DanteServer dante;
  const std::string failure = dante.start(refused.port());
  ASSERT_TRUE(failure.empty()) << failure;
  refused.route("GET", "/plain", Reply::text("plain"));
  server.route("GET", "/plain", Reply::text("allowed"));

  auto blocked = through(refused.url("/plain"), "SOCKS", dante.port());
  runToEnd(blocked);
  ASSERT_TRUE(cause(*blocked));
  EXPECT_EQ(cause(*blocked)->description(), "The SOCKS proxy could not connect to 127.0.0.1:" +
                                                std::to_string(refused.port()) + ": not allowed by its rules");
  EXPECT_EQ(refused.acceptedConnections(), 0);

  auto old = through(server.url("/plain"), "SOCKS4", dante.port());
  runToEnd(old);
  EXPECT_EQ(old->responseString(), "allowed");
}

TEST_F(SOCKSProxyTest, SystemAndScriptSOCKSProxiesCarryRequests) {
  START_OR_SKIP(startMicrosocks("sam", "p@ss"));
  server.route("GET", "/plain", Reply::text("plain"));
  net::ProxySettings::setSystemForTesting(net::ProxySettings::fromVariables(
      {{"all_proxy", "socks5h://sam:p%40ss@127.0.0.1:" + std::to_string(microsocks.port())}}));
  auto bySystem = makeRequest(server.url("/plain"));
  runToEnd(bySystem);
  EXPECT_EQ(bySystem->responseString(), "plain");
  EXPECT_EQ(microsocks.tunnels(), 1);

  MicrosocksServer open;
  ASSERT_EQ(open.start(), "");
  const std::string script =
      "function FindProxyForURL(url, host) { return \"SOCKS 127.0.0.1:" + std::to_string(open.port()) + "; DIRECT\"; }";
  server.route("GET", "/proxy.pac", Reply::text(script));
  delegate = std::make_shared<RecordingDelegate>();
  auto byScript = makeRequest(server.url("/plain"));
  byScript->setPACurl(server.url("/proxy.pac"));
  runToEnd(byScript);
  EXPECT_EQ(byScript->responseString(), "plain");
  EXPECT_EQ(open.tunnels(), 1);
}

}  // namespace
}  // namespace http::test
