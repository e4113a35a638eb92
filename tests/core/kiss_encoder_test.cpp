// The KISS encoder against the bytes a TNC sends, and against the decoder:
// every body comes back whole, however its escapes fall.
#include "tlm/kiss_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tlm/ax25_frame.h"
#include "tlm/frame_sink.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {
namespace {

ByteString operator+(ByteString a, const ByteString& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Payloads final : FrameSink {
  std::vector<ByteString> payloads;
  int malformed = 0;
  void OnFrame(const ClosedFrame& frame) override { payloads.emplace_back(frame.payload.begin(), frame.payload.end()); }
  void OnMalformed(MalformedFrame) override { ++malformed; }
};

struct Case {
  const char* name;
  std::uint8_t command;
  ByteString body;  // after the addresses
  ByteString sent;  // command byte and body as they go between the FENDs
};

const Case kCases[] = {
    {"an empty body", 0x00, {}, {0x00}},
    {"nothing to escape", 0x00, {0x03, 0xF0, 0x41}, {0x00, 0x03, 0xF0, 0x41}},
    {"C0", 0x00, {0xC0}, {0x00, 0xDB, 0xDC}},
    {"DB", 0x00, {0xDB}, {0x00, 0xDB, 0xDD}},
    {"DB DC", 0x00, {0xDB, 0xDC}, {0x00, 0xDB, 0xDD, 0xDC}},
    {"DB DD", 0x00, {0xDB, 0xDD}, {0x00, 0xDB, 0xDD, 0xDD}},
    {"DC and DD alone", 0x00, {0xDC, 0xDD}, {0x00, 0xDC, 0xDD}},
    {"C0 DB C0 DB", 0x00, {0xC0, 0xDB, 0xC0, 0xDB}, {0x00, 0xDB, 0xDC, 0xDB, 0xDD, 0xDB, 0xDC, 0xDB, 0xDD}},
    {"a command byte of C0", 0xC0, {0x41}, {0xDB, 0xDC, 0x41}},
    {"a command byte of DB", 0xDB, {}, {0xDB, 0xDD}},
};

const ByteString& Head() {
  static const ByteString head = [] {
    ByteString h;
    AppendAx25Address(h, "TLMI", 0xE0);
    AppendAx25Address(h, "RUDAKA", 0xE1);
    return h;
  }();
  return head;
}

TEST(KissEncoder, FramesAsSent) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ByteString before{0x41, kFend};  // what the stream already holds
    ByteString appended = before;
    AppendKissFrame(appended, c.body, c.command);
    EXPECT_EQ(appended, before + c.sent + ByteString{kFend});
  }
}

// Each frame alone, and all of them in one stream sharing their FENDs, read
// back by the decoder whole and a byte at a time.
TEST(KissEncoder, TheDecoderGivesEveryBodyBack) {
  std::vector<ByteString> bodies;
  ByteString stream{kFend};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ByteString frame = Head() + c.body;
    bodies.push_back(c.body);
    AppendKissFrame(stream, frame, c.command);
    ByteString single{kFend};
    AppendKissFrame(single, frame, c.command);
    Payloads alone;
    KissDecoder(alone).Feed(single);
    EXPECT_EQ(alone.payloads, (std::vector<ByteString>{c.body}));
    EXPECT_EQ(alone.malformed, 0);
  }
  EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(stream, kFend)), std::size(kCases) + 1);

  Payloads whole;
  KissDecoder(whole).Feed(stream);
  EXPECT_EQ(whole.payloads, bodies);
  Payloads bytewise;
  KissDecoder decoder(bytewise);
  for (std::size_t at = 0; at < stream.size(); ++at) decoder.Feed(ByteView(stream).subspan(at, 1));
  EXPECT_EQ(bytewise.payloads, bodies);
  EXPECT_EQ(whole.malformed + bytewise.malformed, 0);
}

}  // namespace
}  // namespace pindaro
