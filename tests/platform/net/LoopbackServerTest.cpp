// The scripted server is what every networking test stands on; these check that its scripts do
// what they say, seen from a read stream.
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include "platform/net/HTTPReadStream.h"
#include "tests/platform/net/StreamExchange.h"

namespace net {
namespace {

using testing::StreamExchange;
using testing::StreamOptions;
using testsupport::ContentCoding;
using testsupport::LoopbackServer;
using testsupport::RangeMode;
using testsupport::RecordedRequest;
using testsupport::Reply;

class LoopbackServerTest : public ::testing::Test {
 protected:
  void TearDown() override { HTTPReadStream::closeIdleConnections(); }
  LoopbackServer server;
};

TEST_F(LoopbackServerTest, RepliesFollowTheAttemptsAndUnknownPathsGet404) {
  server.route("GET", "/flaky", std::vector<Reply>{Reply::text("one", 500), Reply::text("two")});
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) {
    StreamExchange exchange(server.url("/flaky"));
    ASSERT_TRUE(exchange.run());
    statuses.push_back(exchange.status());
  }
  EXPECT_EQ(statuses, (std::vector<int>{500, 200, 200}));
  EXPECT_EQ(server.requests()[2].attempt, 3);
  StreamExchange missing(server.url("/nowhere"));
  ASSERT_TRUE(missing.run());
  EXPECT_EQ(missing.status(), 404);
  EXPECT_EQ(server.requestCount("/flaky"), 3u);
}

TEST_F(LoopbackServerTest, CompressedBodiesCarryTheirCodingAndCorruptionChangesThem) {
  Reply gzip = Reply::text(std::string(1000, 'g'));
  gzip.coding = ContentCoding::kGzip;
  Reply broken = gzip;
  broken.corruptEncoding = true;
  Reply deflate = Reply::text("deflated");
  deflate.coding = ContentCoding::kDeflate;
  server.route("GET", "/gzip", gzip);
  server.route("GET", "/broken", broken);
  server.route("GET", "/deflate", deflate);
  StreamExchange good(server.url("/gzip")), bad(server.url("/broken")), zlib(server.url("/deflate"));
  ASSERT_TRUE(good.run() && bad.run() && zlib.run());
  EXPECT_EQ(good.stream->responseHeader()->headerFieldValue("Content-Encoding"), "gzip");
  EXPECT_EQ(good.body.substr(0, 2), "\x1f\x8b");
  EXPECT_LT(good.body.size(), 100u);
  EXPECT_EQ(bad.body.size(), good.body.size());
  EXPECT_NE(bad.body, good.body);
  EXPECT_EQ(zlib.stream->responseHeader()->headerFieldValue("Content-Encoding"), "deflate");
  EXPECT_EQ(zlib.body[0], '\x78');
}

TEST_F(LoopbackServerTest, RangesAreHonouredIgnoredOrRefused) {
  const std::string content = "0123456789";
  for (auto mode : {RangeMode::kHonour, RangeMode::kIgnore, RangeMode::kUnsatisfiable})
    server.route("GET", "/file" + std::to_string(static_cast<int>(mode)),
                 [&content, mode](const RecordedRequest& request) { return Reply::ranged(request, content, mode); });
  auto fetch = [&](RangeMode mode, const std::string& range) {
    auto exchange = std::make_unique<StreamExchange>(server.url("/file" + std::to_string(static_cast<int>(mode))),
                                                     StreamOptions().header("Range", range));
    EXPECT_TRUE(exchange->run());
    return exchange;
  };
  auto partial = fetch(RangeMode::kHonour, "bytes=4-");
  EXPECT_EQ(partial->status(), 206);
  EXPECT_EQ(partial->body, "456789");
  EXPECT_EQ(partial->stream->responseHeader()->headerFieldValue("Content-Range"), "bytes 4-9/10");
  EXPECT_EQ(fetch(RangeMode::kHonour, "bytes=2-3")->body, "23");
  EXPECT_EQ(fetch(RangeMode::kHonour, "bytes=10-")->status(), 416);
  auto whole = fetch(RangeMode::kIgnore, "bytes=4-");
  EXPECT_EQ(whole->status(), 200);
  EXPECT_EQ(whole->body, content);
  EXPECT_EQ(fetch(RangeMode::kUnsatisfiable, "bytes=0-")->status(), 416);
}

TEST_F(LoopbackServerTest, RedirectChainsLeadToTheFinalReply) {
  server.redirectChain("/start", 2, Reply::text("arrived"), 301);
  StreamExchange first(server.url("/start"));
  ASSERT_TRUE(first.run());
  EXPECT_EQ(first.status(), 301);
  EXPECT_EQ(first.stream->responseHeader()->headerFieldValue("Location"), "/start/1");
  StreamExchange last(server.url("/start/2"));
  ASSERT_TRUE(last.run());
  EXPECT_EQ(last.body, "arrived");
}

TEST_F(LoopbackServerTest, HeldRepliesWaitForReleaseAndConcurrencyIsRecorded) {
  Reply held = Reply::text("late");
  held.holdUntilReleased = "gate";
  server.route("GET", "/held", held);
  StreamExchange a(server.url("/held")), b(server.url("/held"));
  ASSERT_TRUE(testing::pollUntil([&] { return server.heldCount("gate") == 2; }));
  foundation::RunLoop::main().pumpOnce();
  EXPECT_FALSE(a.ended || b.ended);
  server.release("gate");
  ASSERT_TRUE(a.run() && b.run());
  EXPECT_EQ(a.body, "late");
  EXPECT_EQ(server.maxConcurrentRequests(), 2);
  EXPECT_EQ(server.acceptedConnections(), 2);
  EXPECT_EQ(server.heldCount("gate"), 0);
}

TEST_F(LoopbackServerTest, StalledReplyResumesOnReleaseAndTricklesArriveWhole) {
  Reply stalled = Reply::text("abcdefghij");
  stalled.stallAfterBytes = 5;
  stalled.holdUntilReleased = "resume";
  stalled.trickleBytes = 3;
  stalled.trickleInterval = std::chrono::milliseconds(1);
  server.route("GET", "/stall", stalled);
  StreamExchange exchange(server.url("/stall"));
  ASSERT_TRUE(testing::pollUntil([&] { return server.heldCount("resume") == 1; }));
  server.release("resume");
  ASSERT_TRUE(exchange.run());
  EXPECT_EQ(exchange.body, "abcdefghij");
}

TEST_F(LoopbackServerTest, RawRequestsAndCredentialsAreRecorded) {
  server.route("GET", "/auth", [](const RecordedRequest& request) {
    return testsupport::hasBasicCredentials(request, "Aladdin", "open sesame") ? Reply::text("welcome")
                                                                               : Reply::basicChallenge("music");
  });
  StreamExchange refused(server.url("/auth"));
  StreamExchange admitted(server.url("/auth"),
                          StreamOptions().header("Authorization", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ=="));
  ASSERT_TRUE(refused.run() && admitted.run());
  EXPECT_EQ(refused.status(), 401);
  EXPECT_EQ(refused.stream->responseHeader()->headerFieldValue("WWW-Authenticate"), "Basic realm=\"music\"");
  EXPECT_EQ(admitted.body, "welcome");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const RecordedRequest& raw = requests[1].header("Authorization") ? requests[1] : requests[0];
  EXPECT_EQ(raw.rawHead.substr(0, 20), "GET /auth HTTP/1.1\r\n");
  EXPECT_NE(raw.rawHead.find("\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"), std::string::npos);
  EXPECT_EQ(raw.rawHead.substr(raw.rawHead.size() - 4), "\r\n\r\n");
}

TEST(InputStreamTest, FileAndMemoryStreamsReadInOrderAndReportFailures) {
  const std::string path = ::testing::TempDir() + "/input-stream-test.bin";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs("file body", file);
    std::fclose(file);
  }
  auto fromFile = InputStream::withFileAtPath(path);
  ASSERT_TRUE(fromFile->open().ok());
  std::uint8_t buffer[4];
  std::string read;
  for (long long count; (count = fromFile->read(buffer, sizeof buffer)) > 0;)
    read.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(count));
  EXPECT_EQ(read, "file body");
  fromFile->close();
  std::remove(path.c_str());

  auto missing = InputStream::withFileAtPath(path);
  EXPECT_FALSE(missing->open().ok());
  EXPECT_LT(missing->read(buffer, sizeof buffer), 0);
  EXPECT_TRUE(missing->error());

  auto fromBytes = InputStream::withBytes({1, 2, 3});
  ASSERT_TRUE(fromBytes->open().ok());
  EXPECT_EQ(fromBytes->read(buffer, 2), 2);
  EXPECT_EQ(fromBytes->read(buffer, 4), 1);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(fromBytes->read(buffer, 4), 0);
}

}  // namespace
}  // namespace net
