// The decoder fed in pieces, as a live link delivers the bytes, finds what the
// file reader finds in the same bytes, wherever the pieces break.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"
#include "tlm/capture_reader.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {
namespace {

struct Decoded {
  CaptureFile file;
  std::vector<std::pair<std::size_t, bool>> listed;  // what the per-frame hook saw
};

ByteView View(const std::string& bytes) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

Decoded FeedInPieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  Decoded d;
  KissDecoder decoder(d.file, [&d](std::size_t line, bool stored) { d.listed.emplace_back(line, stored); });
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

  // The hook names each listed line once, in order, and says which were stored.
  ASSERT_EQ(single.listed.size(), whole.file.lines.size());
  std::size_t stored = 0;
  for (std::size_t k = 0; k < single.listed.size(); ++k) {
    EXPECT_EQ(single.listed[k].first, k);
    stored += single.listed[k].second ? 1 : 0;
  }
  EXPECT_EQ(stored, whole.file.sources.size());
}

// ---- The frame length limit ------------------------------------------------------

const std::string kFend = "\xC0";

// Command byte, destination TLMI, source `call` (six characters), each shifted.
std::string Head(const std::string& call) {
  std::string h(1, '\0');
  for (const char c : std::string("TLMI  ")) h += static_cast<char>(c << 1);
  h += '\xE0';
  for (const char c : call) h += static_cast<char>(c << 1);
  h += '\xE1';
  return h;
}

// A stored frame of `length` unescaped bytes, of which `tail` (as sent, here
// `tailBytes` unescaped) is the end.
std::string Frame(const std::string& call, std::size_t length, const std::string& tail = "",
                  std::size_t tailBytes = 0) {
  std::string f = Head(call) + "\x03\xF0";
  f.append(length - f.size() - tailBytes, 'A');
  return f + tail;
}

struct LimitCase {
  const char* name;
  std::string frame;  // between a frame before and one after
  bool kept;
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
      {"a FESC before the FEND up to the limit", Frame("BIGONE", n, "\xDB", 1), true},
      {"a FESC before the FEND past the limit", Frame("BIGONE", n + 1, "\xDB", 1), false},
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

    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, kMaxFrameBytes - 1,
                                    kMaxFrameBytes, kMaxFrameBytes + 1}) {
      SCOPED_TRACE(piece);
      std::vector<std::size_t> cuts;
      for (std::size_t cut = piece; cut < bytes.size(); cut += piece) cuts.push_back(cut);
      ExpectSame(FeedInPieces(bytes, cuts), whole.file);
    }
    const std::size_t start = bytes.find(kFend, 1) + 1;
    for (std::size_t cut = start + kMaxFrameBytes - 3; cut <= start + kMaxFrameBytes + 4 && cut < bytes.size(); ++cut) {
      SCOPED_TRACE(cut);
      ExpectSame(FeedInPieces(bytes, {cut}), whole.file);
    }
  }
}

// A stream that never ends its frame holds no more than the limit, and a long
// frame gives its buffer back when it closes.
TEST(KissDecoder, AnEndlessFrameHoldsBoundedMemory) {
  CaptureFile file;
  KissDecoder decoder(file);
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

}  // namespace
}  // namespace pindaro
