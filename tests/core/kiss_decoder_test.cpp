// The decoder fed in pieces, as a live link delivers the bytes, finds what the
// file reader finds in the same bytes, wherever the pieces break.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "line_lists.h"
#include "test_files.h"
#include "tlm/ax25_frame.h"
#include "tlm/capture_reader.h"
#include "tlm/frame_sink.h"
#include "tlm/kiss_decoder.h"
#include "tlm/kiss_encoder.h"

namespace pindaro {
namespace {

// What the decoder hands its sink: the frames kept as the file reader keeps
// them, and every call in order.
struct Decoded final : FrameSink {
  CaptureFile file;
  std::vector<std::pair<std::string, bool>> listed;   // each frame's line and whether it was stored
  std::vector<ByteString> payloads;                   // each frame's payload
  std::vector<MalformedFrame> malformed;              // why, for each malformed frame
  std::vector<std::optional<std::int64_t>> received;  // each frame's receive time

  void OnFrame(const ClosedFrame& frame) override {
    listed.emplace_back(frame.line, frame.stored);
    received.push_back(frame.receivedMs);
    payloads.emplace_back(frame.payload.begin(), frame.payload.end());
    // The source is the end of the line.
    EXPECT_TRUE(frame.line.ends_with(" - " + std::string(frame.source))) << frame.line;
    CaptureCollector(file).OnFrame(frame);
  }
  void OnMalformed(MalformedFrame why) override {
    malformed.push_back(why);
    CaptureCollector(file).OnMalformed(why);
  }
};

ByteView View(const std::string& bytes) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

Decoded FeedInPieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  Decoded d;
  KissDecoder decoder(d);
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    decoder.Feed(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, cut - at));
    at = cut;
  }
  decoder.Feed(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, bytes.size() - at));
  return d;
}

void ExpectSame(const Decoded& d, const CaptureFile& whole) {
  EXPECT_EQ(d.file.lines, whole.lines);
  EXPECT_EQ(d.file.sources, whole.sources);
  ASSERT_EQ(d.file.records.size(), whole.records.size());
  for (std::size_t k = 0; k < whole.records.size(); ++k) {
    EXPECT_TRUE(std::ranges::equal(d.file.records[k], whole.records[k])) << k;
  }
  EXPECT_EQ(d.file.framesRead, whole.framesRead);
  EXPECT_EQ(d.file.malformed, whole.malformed);
}

TEST(KissDecoder, PiecesFindWhatTheFileReaderFinds) {
  const std::string bytes = testing::Slurp(std::filesystem::path(PINDARO_TEST_DATA_DIR) / "capture-b.kiss");
  const CaptureResult whole =
      ParseCaptureBytes(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(whole.ok());

  // Every place one cut can fall: next to each FEND and FESC, inside each
  // escape pair and each address.
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    ExpectSame(FeedInPieces(bytes, {cut}), whole.file);
  }
  // A byte at a time.
  std::vector<std::size_t> everyByte;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) everyByte.push_back(cut);
  const Decoded single = FeedInPieces(bytes, everyByte);
  ExpectSame(single, whole.file);

  // The sink is handed each listed frame once, in order; a stored frame's
  // payload is its record, from 03 F0 on. Each malformed frame is told too.
  ASSERT_EQ(single.listed.size(), whole.file.lines.size());
  std::size_t stored = 0;
  for (std::size_t k = 0; k < single.listed.size(); ++k) {
    EXPECT_EQ(single.listed[k].first, whole.file.lines[k]);
    if (!single.listed[k].second) continue;
    EXPECT_TRUE(std::ranges::equal(single.payloads[k], whole.file.records[stored])) << k;
    ++stored;
  }
  EXPECT_EQ(stored, whole.file.sources.size());
  EXPECT_EQ(static_cast<std::int64_t>(single.malformed.size()), whole.file.malformed);
}

// ---- Frame by frame, and the frame length limit -------------------------------------

const std::string kFend = "\xC0";

// Command byte, destination TLMI, source `call` (six characters), each shifted.
std::string Head(const std::string& call) {
  ByteString h{0x00};
  AppendAx25Address(h, "TLMI", 0xE0);
  AppendAx25Address(h, call, 0xE1);
  return std::string(h.begin(), h.end());
}

// A stored frame of `length` unescaped bytes, of which `tail` (as sent, here
// `tailBytes` unescaped) is the end.
std::string Frame(const std::string& call, std::size_t length, const std::string& tail = "",
                  std::size_t tailBytes = 0) {
  std::string f = Head(call) + "\x03\xF0";
  f.append(length - f.size() - tailBytes, 'A');
  return f + tail;
}

// Every frame closed is handed over as it closes, before the next piece; a
// frame too short for its addresses is malformed, and so is one past the limit.
TEST(KissDecoder, EachFrameGoesToTheSinkAsItCloses) {
  const std::string frame = Head("RUDAKA") + "\x03\xF0\x01\x02";
  Decoded d;
  KissDecoder decoder(d, 30);
  decoder.Feed(View("junk\xC0" + frame));
  EXPECT_TRUE(d.listed.empty());
  decoder.Feed(View("\xC0"));
  ASSERT_EQ(d.listed.size(), 1u);
  EXPECT_EQ(d.listed[0], (std::pair<std::string, bool>{"TLMI - RUDAKA", true}));
  EXPECT_EQ(d.payloads[0], (ByteString{0x03, 0xF0, 0x01, 0x02}));
  EXPECT_EQ(d.file.sources, testing::Lines({"RUDAKA"}));

  decoder.Feed(View(std::string("\x00\x01\xC0\xC0", 4)));  // a short frame, then no frame at all
  EXPECT_EQ(d.malformed, std::vector<MalformedFrame>{MalformedFrame::TooShort});
  decoder.Feed(View(frame + std::string(20, 'A')));
  EXPECT_EQ(d.malformed.size(), 1u);
  decoder.Feed(View("\xC0"));
  EXPECT_EQ(d.malformed, (std::vector<MalformedFrame>{MalformedFrame::TooShort, MalformedFrame::TooLong}));
  EXPECT_EQ(d.listed.size(), 1u);
  EXPECT_EQ(d.file.framesRead, 3);
  EXPECT_EQ(d.file.malformed, 2);
}

struct LimitCase {
  const char* name;
  std::string frame;  // between a frame before and one after
  bool kept;
  MalformedFrame why = MalformedFrame::TooLong;  // when not kept
};

std::vector<LimitCase> LimitCases() {
  const std::size_t n = kMaxFrameBytes;
  std::string pairs = Head("BIGONE") + "\x03\xF0";
  std::size_t unescaped = pairs.size();
  while (unescaped < n) {
    pairs += "\xDB\xDC";
    ++unescaped;
  }
  return {
      {"a frame of the limit", Frame("BIGONE", n), true},
      {"a byte past the limit", Frame("BIGONE", n + 1), false},
      {"far past the limit", Frame("BIGONE", 3 * n), false},
      {"escape pairs count one byte each", pairs, true},
      {"an escape pair up to the limit", Frame("BIGONE", n, "\xDB\xDC", 1), true},
      {"an escape pair past the limit", Frame("BIGONE", n + 1, "\xDB\xDC", 1), false},
      {"a pair kept as two bytes up to the limit", Frame("BIGONE", n, "\xDB\x41", 2), true},
      {"a pair kept as two bytes past the limit", Frame("BIGONE", n + 1, "\xDB\x41", 2), false},
      // FESC FEND ends a frame cut, whatever its length.
      {"a FESC before the FEND up to the limit", Frame("BIGONE", n, "\xDB", 1), false, MalformedFrame::Cut},
      {"a FESC before the FEND past the limit", Frame("BIGONE", n + 1, "\xDB", 1), false, MalformedFrame::Cut},
      {"a FESC pair before the FEND", Frame("BIGONE", n, "\xDB\xDB", 2), true},
  };
}

// However the bytes come, a frame longer than the limit is counted as
// malformed and the frames around it stay whole: read as one block (the
// frame whole in it), a byte at a time, in pieces of many sizes, and cut at
// every place near the limit.
TEST(KissDecoder, FramesPastTheLimitAreMalformedWhateverThePieces) {
  for (const LimitCase& c : LimitCases()) {
    SCOPED_TRACE(c.name);
    const std::string bytes = kFend + Frame("RUDAKA", 40) + kFend + c.frame + kFend + Frame("RUDAKB", 40) + kFend;
    const CaptureResult whole = ParseCaptureBytes(View(bytes));
    ASSERT_TRUE(whole.ok());
    const std::vector<std::string> lines =
        c.kept ? std::vector<std::string>{"TLMI - RUDAKA", "TLMI - BIGONE", "TLMI - RUDAKB"}
               : std::vector<std::string>{"TLMI - RUDAKA", "TLMI - RUDAKB"};
    EXPECT_EQ(whole.file.lines, lines);
    EXPECT_EQ(whole.file.Stored(), c.kept ? 3 : 2);
    EXPECT_EQ(whole.file.framesRead, 3);
    EXPECT_EQ(whole.file.malformed, c.kept ? 0 : 1);

    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, kMaxFrameBytes - 1, kMaxFrameBytes, kMaxFrameBytes + 1}) {
      SCOPED_TRACE(piece);
      std::vector<std::size_t> cuts;
      for (std::size_t cut = piece; cut < bytes.size(); cut += piece) cuts.push_back(cut);
      const Decoded fed = FeedInPieces(bytes, cuts);
      ExpectSame(fed, whole.file);
      EXPECT_EQ(fed.malformed, c.kept ? std::vector<MalformedFrame>{} : std::vector<MalformedFrame>{c.why});
    }
    const std::size_t start = bytes.find(kFend, 1) + 1;
    for (std::size_t cut = start + kMaxFrameBytes - 3; cut <= start + kMaxFrameBytes + 4 && cut < bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      ExpectSame(FeedInPieces(bytes, {cut}), whole.file);
    }
  }
}

// The limit itself, as the file format states it: every check above is
// relative to the constant, so moving it by a byte would pass them all.
TEST(KissDecoder, TheLimitIs65536Bytes) {
  const std::pair<std::size_t, bool> cases[] = {{65536, true}, {65537, false}};
  for (const auto& [size, kept] : cases) {
    SCOPED_TRACE(size);
    const std::string bytes = kFend + Frame("BIGONE", size) + kFend;
    const CaptureResult read = ParseCaptureBytes(View(bytes));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.file.Stored(), kept ? 1 : 0);
    EXPECT_EQ(read.file.malformed, kept ? 0 : 1);
  }
}

// A stream that never ends its frame holds no more than the limit, and a long
// frame gives its buffer back when it closes.
TEST(KissDecoder, AnEndlessFrameHoldsBoundedMemory) {
  CaptureFile file;
  CaptureCollector collect(file);
  KissDecoder decoder(collect);
  const std::string noise(4096, 'A');
  decoder.Feed(View(kFend));
  std::size_t most = 0;
  for (int i = 0; i < 2560; ++i) {  // 10 MiB without a FEND
    decoder.Feed(View(noise));
    most = std::max(most, decoder.HeldBytes());
  }
  EXPECT_LE(most, 2 * kMaxFrameBytes);

  const std::string frame = kFend + Frame("RUDAKA", kMaxFrameBytes - 100) + kFend;
  for (std::size_t at = 0; at < frame.size(); at += noise.size()) {
    decoder.Feed(View(frame.substr(at, noise.size())));
    most = std::max(most, decoder.HeldBytes());
  }
  EXPECT_LE(most, 2 * kMaxFrameBytes);
  EXPECT_LE(decoder.HeldBytes(), std::size_t{4096});
  EXPECT_EQ(file.lines, std::vector<std::string>{"TLMI - RUDAKA"});
  EXPECT_EQ(file.framesRead, 2);
  EXPECT_EQ(file.malformed, 1);
}

// A receive-time marker (command 09, 8 bytes of ms, big-endian) is no frame:
// it gives the next frame its time, whatever frame closes next forgets it,
// a second one replaces it, and one of another length is malformed. The same
// wherever the pieces break.
TEST(KissDecoder, ReceiveTimeMarkersTimeTheNextFrame) {
  // Escaped as a KISS host sends them, each closed by its FEND.
  const auto escape = [](const std::string& body) {
    ByteString out;
    AppendKissEscaped(out, View(body));
    return std::string(out.begin(), out.end()) + '\xC0';
  };
  const auto marker = [&escape](std::uint64_t ms, std::size_t bytes = 8) {
    std::string m(1, '\x09');
    for (std::size_t i = bytes; i-- > 0;) m += static_cast<char>(i < 8 ? (ms >> (8 * i)) & 0xFF : 0);
    return escape(m);
  };
  const std::string escaped = escape(Head("RUDAKA") + "\x03\xF0\xC0\x02");                // a FEND in it
  const std::string bytes = "\xC0" + marker(0x0000018E2A1B3C4DULL) + escaped + escaped +  //
                            marker(1) + marker(0x01C0DBC0) + escaped +                    // doubled
                            marker(7, 7) + escaped +                                      // too short
                            marker(8) + std::string("\x00\x01\xC0", 3) + escaped +        // lost to a bad frame
                            marker(9, 9) + escaped +                                      // too long
                            // Years 0 to 9999 and no further: beyond, no time.
                            marker(static_cast<std::uint64_t>(253'402'300'799'999)) + escaped +
                            marker(static_cast<std::uint64_t>(253'402'300'800'000)) + escaped +
                            marker(static_cast<std::uint64_t>(-62'167'219'200'000)) + escaped +
                            marker(static_cast<std::uint64_t>(-62'167'219'200'001)) + escaped +
                            marker(0x7FFF'FFFF'FFFF'FFFFULL) + escaped;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Decoded d = FeedInPieces(bytes, {cut});
    EXPECT_EQ(d.received, (std::vector<std::optional<std::int64_t>>{
                              0x0000018E2A1B3C4DLL, std::nullopt, 0x01C0DBC0, std::nullopt, std::nullopt, std::nullopt,
                              253'402'300'799'999, std::nullopt, -62'167'219'200'000, std::nullopt, std::nullopt}));
    EXPECT_EQ(d.malformed, (std::vector<MalformedFrame>{MalformedFrame::BadTimeMarker, MalformedFrame::TooShort,
                                                        MalformedFrame::BadTimeMarker}));
    EXPECT_EQ(d.file.framesRead, 14);
  }
}

// A marker is forgotten by a frame skipped for its length, however the reads
// break it: the frame after that has no time.
TEST(KissDecoder, AMarkerIsForgottenByASkippedFrame) {
  std::string bytes = "\xC0\x09";
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(i == 7 ? 5 : 0);
  bytes += "\xC0" + Frame("BIGONE", 40) + "\xC0" + Frame("RUDAKA", 20) + "\xC0";
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    Decoded d;
    KissDecoder decoder(d, 30);
    decoder.Feed(View(bytes.substr(0, cut)));
    decoder.Feed(View(bytes.substr(cut)));
    EXPECT_EQ(d.malformed, std::vector<MalformedFrame>{MalformedFrame::TooLong});
    EXPECT_EQ(d.received, std::vector<std::optional<std::int64_t>>{std::nullopt});
  }
}

}  // namespace
}  // namespace pindaro
