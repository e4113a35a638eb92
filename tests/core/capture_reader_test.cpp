/*
 * Tests the KISS capture reader end to end: how address bytes become call text, how FEND-delimited
 * and escaped bytes split into frames, how progress is reported after each 1 MiB block, and how a
 * file streams into a sink. It also tests how a parsed capture is committed into shared state and
 * how dump lines are written. Frames are built unescaped from Head plus a body and wrapped in FEND
 * bytes. ExpectParse checks the listing lines, stored records and counts of each case, and that
 * every frame read is either listed or malformed.
 */
#include "tlm/capture_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "line_lists.h"
#include "test_files.h"
#include "tlm/ax25_frame.h"
#include "tlm/capture_dump.h"
#include "tlm/frame_samples.h"
#include "tlm/rudak_frames.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::Slurp;
using testing::Spit;

// The fixture directory comes from a build definition; the golden .kiss files and their
// .frames.txt and .dump.txt companions are read from it.
const fs::path kFixtures = PINDARO_TEST_DATA_DIR;

// ---- Building captures ----------------------------------------------------------

ByteString operator+(ByteString a, const ByteString& b) {
  // `a` is taken by value, so appending to it leaves the caller's operand untouched; chaining with
  // + assembles a frame from its parts.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An AX.25 address: six characters padded with blanks, each shifted left, then
// the SSID byte as given.
ByteString Address(const std::string& call, std::uint8_t ssid) {
  // Gives the seven address bytes, six characters and the SSID, that the address tests feed
  // straight to DestinationText and SourceText.
  ByteString b;
  AppendAx25Address(b, call, ssid);
  return b;
}

// Command byte 00 and the two addresses, unescaped.
ByteString Head(const std::string& dest, const std::string& source, std::uint8_t destSsid = 0xE0,
                std::uint8_t sourceSsid = 0xE1) {
  // One command byte plus two seven-byte addresses makes 15 bytes, the least a frame may have. The
  // default SSID bytes add no character: 0xE1 shifted right is 112, outside every accepted range,
  // while 0x61 gives 48, the character '0'.
  return ByteString{0x00} + Address(dest, destSsid) + Address(source, sourceSsid);
}

// The KISS frame delimiter; every frame in these cases is closed by one, and bytes before the
// first one are dropped.
const ByteString kFend{0xC0};
// 03 F0, the time 0x0A001000 (7/14/1970 5:28:32), one triplet.
const ByteString kBody{0x03, 0xF0, 0x00, 0x10, 0x00, 0x01, 0x05, 0x00, 0x0A};
// Destination TLMI with a body starting 03 F0, so the framing cases expect it to be both listed
// and stored.
const ByteString kRudakA = Head("TLMI", "RUDAKA") + kBody;
const ByteString kRudakB = Head("TLMI", "RUDAKB") + kBody;
// A frame for another destination, which the cases expect listed but never stored.
const ByteString kBeacon = Head("BEACON", "OTHER") + ByteString{0x03, 0xF0, 0x41};

// A dump line as a listing adds it to the end of what it has written so far.
std::string DumpLine(std::int64_t number, std::string_view source, ByteView payload) {
  // An earlier line is written first so the test can check that AppendCaptureDumpLine only
  // appends. Only the new text is returned.
  const std::string before = "1\tEARLIER\t-\t03F0\n";
  std::string out = before;
  AppendCaptureDumpLine(out, number, source, payload);
  EXPECT_TRUE(out.starts_with(before));
  return out.substr(before.size());
}

// A stored frame as owned data; the defaulted == lets whole vectors of them be compared in
// EXPECT_EQ.
struct Stored {
  std::string source;
  ByteString payload;
  bool operator==(const Stored&) const = default;
};

// Pairs records[k] with sources[k] by index, so both must hold the same count. Views are copied
// into owned bytes so the result can be compared after the file is gone.
std::vector<Stored> StoredOf(const CaptureFile& f) {
  std::vector<Stored> out;
  for (std::size_t k = 0; k < f.records.size(); ++k) {
    const ByteView r = f.records[k];
    out.push_back({std::string(f.sources[k]), ByteString(r.begin(), r.end())});
  }
  return out;
}

// ---- Address characters ------------------------------------------------------------

TEST(CaptureAddressTest, CodesOutsideEachPositionsRangeAddNothing) {
  // Each case feeds one byte string to both decoders, so the same bytes can be kept by one and
  // dropped by the other.
  struct Case {
    const char* name;
    ByteString bytes;
    std::string destination;
    std::string source;
  };
  // Worked example: in 5E 60, 0x5E>>1 is 47 ('/') and 0x60>>1 is 48 ('0'). The destination drops
  // 47 and gives "0"; the source keeps any nonzero first code and gives "/0". FEND 0xC0>>1 is 96,
  // the backquote.
  const std::vector<Case> cases = {
      {"RUDAKA, SSID code 112", Address("RUDAKA", 0xE1), "RUDAKA", "RUDAKA"},
      {"RUDAKA, SSID code 48", Address("RUDAKA", 0x61), "RUDAKA0", "RUDAKA0"},
      {"padding blanks", Address("TLMI", 0xE0), "TLMI", "TLMI"},
      {"code 90 and 91", {0xB4, 0xB6, 0x40, 0x40, 0x40, 0x40, 0x40}, "Z", "Z"},
      {"code 47 and 48", {0x5E, 0x60, 0x40, 0x40, 0x40, 0x40, 0x40}, "0", "/0"},
      // The first source byte takes any code but 0; the others only 48..90.
      {"lower case first", {0xC2, 0xC2, 0x82, 0x40, 0x40, 0x40, 0x40}, "A", "aA"},
      {"code 0 first", {0x01, 0x82, 0x40, 0x40, 0x40, 0x40, 0x40}, "A", "A"},
      {"the low bit is no part of the character", {0x83, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40}, "A", "A"},
      {"FEND as address byte", {0xC0, 0x82, 0x40, 0x40, 0x40, 0x40, 0x40}, "A", "`A"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case name, since all cases share one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DestinationText(c.bytes), c.destination);
    EXPECT_EQ(SourceText(c.bytes), c.source);
  }
}

// ---- Framing and storing ---------------------------------------------------------

struct FrameCase {
  // `lines` is the expected listing, `stored` the frames kept as records, `read` the frames closed
  // by a FEND, and `malformed` those among them that were refused.
  const char* name;
  ByteString input;
  std::vector<std::string> lines;
  std::vector<Stored> stored;
  std::int64_t read;
  std::int64_t malformed;
};

// The same expectations are checked against any byte view, so the block test can pad the input
// while expecting what the unpadded frames give.
void ExpectParse(const FrameCase& c, ByteView input) {
  const CaptureResult r = ParseCaptureBytes(input);
  // ASSERT stops this case on failure, and `error` is read only when the result is not ok.
  ASSERT_TRUE(r.ok()) << r.error->reason;
  EXPECT_EQ(r.file.lines, c.lines);
  EXPECT_EQ(StoredOf(r.file), c.stored);
  EXPECT_EQ(r.file.framesRead, c.read);
  EXPECT_EQ(r.file.malformed, c.malformed);
  // Each frame read is counted exactly once, as listed or as malformed.
  EXPECT_EQ(r.file.framesRead, r.file.Listed() + r.file.malformed);
}

// In these cases a frame is counted only when a FEND closes it. Lead-in bytes and an unterminated
// tail are not counted. Fewer than 15 unescaped bytes, or more than kMaxFrameBytes, make it
// malformed. Only frames addressed to TLMI whose body begins with unescaped 03 F0 are stored.
std::vector<FrameCase> FramingCases() {
  // The bare 15-byte head; without its last byte it is 14 bytes, one short of a frame.
  const ByteString shortFrame = Head("TLMI", "RUDAKA");
  // clang-format off
  return {
      {"the single frame, source SSID E1", kFend + kRudakA + kFend, {"TLMI - RUDAKA"}, {{"RUDAKA", kBody}}, 1, 0},
      {"the single frame, source SSID 61",
       kFend + Head("TLMI", "RUDAKA", 0xE0, 0x61) + kBody + kFend,
       {"TLMI - RUDAKA0"}, {{"RUDAKA0", kBody}}, 1, 0},
      {"a destination SSID that adds a character",
       kFend + Head("TLMI", "RUDAKA", 0x60) + kBody + kFend, {"TLMI0 - RUDAKA"}, {}, 1, 0},
      {"any command byte", kFend + ByteString{0x10} + ByteString(kRudakA.begin() + 1, kRudakA.end()) + kFend,
       {"TLMI - RUDAKA"}, {{"RUDAKA", kBody}}, 1, 0},
      {"other sources are stored too", kFend + Head("TLMI", "OTHER") + kBody + kFend,
       {"TLMI - OTHER"}, {{"OTHER", kBody}}, 1, 0},
      {"other destinations are listed only", kFend + kBeacon + kFend, {"BEACON - OTHER"}, {}, 1, 0},
      {"a body without 03 F0", kFend + Head("TLMI", "RUDAKA") + ByteString{0x03, 0xF1, 1, 2} + kFend,
       {"TLMI - RUDAKA"}, {}, 1, 0},
      {"a body of 03 alone", kFend + Head("TLMI", "RUDAKA") + ByteString{0x03} + kFend,
       {"TLMI - RUDAKA"}, {}, 1, 0},
      {"no body at all: 15 bytes are a frame", kFend + Head("TLMI", "RUDAKA") + kFend,
       {"TLMI - RUDAKA"}, {}, 1, 0},
      {"a payload of 03 F0 alone", kFend + Head("TLMI", "RUDAKB") + ByteString{0x03, 0xF0} + kFend,
       {"TLMI - RUDAKB"}, {{"RUDAKB", {0x03, 0xF0}}}, 1, 0},
      {"frames sharing FENDs", kFend + kRudakA + kFend + kBeacon + kFend + kRudakB + kFend,
       {"TLMI - RUDAKA", "BEACON - OTHER", "TLMI - RUDAKB"},
       {{"RUDAKA", kBody}, {"RUDAKB", kBody}}, 3, 0},
      {"doubled FENDs", kFend + kFend + kRudakA + kFend + kFend + kFend + kRudakB + kFend + kFend,
       {"TLMI - RUDAKA", "TLMI - RUDAKB"}, {{"RUDAKA", kBody}, {"RUDAKB", kBody}}, 2, 0},
      {"bytes before the first FEND", ByteString{0x00, 0x01, 0xDB, 0xDC} + kRudakB + kFend + kRudakA + kFend,
       {"TLMI - RUDAKA"}, {{"RUDAKA", kBody}}, 1, 0},
      {"an unterminated frame at the end", kFend + kRudakA + kFend + kRudakB,
       {"TLMI - RUDAKA"}, {{"RUDAKA", kBody}}, 1, 0},
      {"no FEND at all", kRudakA, {}, {}, 0, 0},
      {"FENDs only", kFend + kFend + kFend, {}, {}, 0, 0},
      {"nothing", {}, {}, {}, 0, 0},
      // A short frame ends at its FEND and leaves the next frame whole.
      {"a short frame before a frame", kFend + ByteString{0x00, 0xA8, 0x98} + kFend + kRudakA + kFend,
       {"TLMI - RUDAKA"}, {{"RUDAKA", kBody}}, 2, 1},
      {"14 bytes are short", kFend + ByteString(shortFrame.begin(), shortFrame.end() - 1) + kFend + kRudakB + kFend,
       {"TLMI - RUDAKB"}, {{"RUDAKB", kBody}}, 2, 1},
      {"a lone command byte", kFend + ByteString{0x00} + kFend, {}, {}, 1, 1},
      {"escapes in the body",
       kFend + Head("TLMI", "RUDAKA") + ByteString{0x03, 0xF0, 0xDB, 0xDC, 0xDB, 0xDD, 0x2F} + kFend,
       {"TLMI - RUDAKA"}, {{"RUDAKA", {0x03, 0xF0, 0xC0, 0xDB, 0x2F}}}, 1, 0},
      {"an escape before another byte keeps both",
       kFend + Head("TLMI", "RUDAKA") + ByteString{0x03, 0xF0, 0xDB, 0x41, 0xDB, 0xDB, 0xDC} + kFend,
       {"TLMI - RUDAKA"}, {{"RUDAKA", {0x03, 0xF0, 0xDB, 0x41, 0xDB, 0xDB, 0xDC}}}, 1, 0},
      // FESC FEND, which no TNC sends, is a frame cut (the recorder closes
      // off so a frame its link dropped part way): malformed, and the next
      // frame whole.
      {"an escape before the closing FEND cuts the frame",
       kFend + Head("TLMI", "RUDAKA") + ByteString{0x03, 0xF0, 0xDB} + kFend + kRudakB + kFend,
       {"TLMI - RUDAKB"}, {{"RUDAKB", kBody}}, 2, 1},
      {"an escaped FESC before the closing FEND is kept",
       kFend + Head("TLMI", "RUDAKA") + ByteString{0x03, 0xF0, 0xDB, 0xDD} + kFend + kRudakB + kFend,
       {"TLMI - RUDAKA", "TLMI - RUDAKB"}, {{"RUDAKA", {0x03, 0xF0, 0xDB}}, {"RUDAKB", kBody}}, 2, 0},
      {"an escaped 03 F0 start",
       kFend + Head("TLMI", "RUDAKA") + ByteString{0xDB, 0x03, 0xF0} + kFend,
       {"TLMI - RUDAKA"}, {}, 1, 0},
      // Lengths count unescaped bytes: 16 on the wire are 15 here, a frame;
      // 16 on the wire that unescape to 14 are short.
      {"an escaped C0 in the address",
       kFend + ByteString{0x00, 0xDB, 0xDC, 0x98, 0x9A, 0x92, 0x40, 0x40, 0xE0} + Address("RUDAKA", 0xE1) + kFend,
       {"LMI - RUDAKA"}, {}, 1, 0},
      {"escapes that make a frame short",
       kFend + ByteString{0x00, 0xDB, 0xDC, 0xDB, 0xDC} + ByteString(11, 0x82) + kFend, {}, {}, 1, 1},
      // Past the limit a frame is malformed as a short one is, and leaves the
      // next frame whole.
      {"a frame of the longest length",
       kFend + kBeacon + ByteString(kMaxFrameBytes - kBeacon.size(), 0x41) + kFend + kRudakA + kFend,
       {"BEACON - OTHER", "TLMI - RUDAKA"}, {{"RUDAKA", kBody}}, 2, 0},
      {"a frame a byte longer",
       kFend + kRudakB + ByteString(kMaxFrameBytes + 1 - kRudakB.size(), 0x41) + kFend + kRudakA + kFend,
       {"TLMI - RUDAKA"}, {{"RUDAKA", kBody}}, 2, 1},
      // clang-format on
  };
}

TEST(CaptureFramingTest, FramesAreReadAsAKissHostReadsThem) {
  // Each case is parsed from one contiguous buffer.
  for (const FrameCase& c : FramingCases()) {
    SCOPED_TRACE(c.name);
    ExpectParse(c, c.input);
  }
}

// Every block boundary inside the frames, escapes included, gives the same
// frames: the lead-in bytes (no FEND among them) push the frames across the
// first boundary one byte at a time.
TEST(CaptureFramingTest, BlockBoundariesChangeNothing) {
  // The block size at which the reader reports progress, as the offsets in the progress test show.
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  // The input mixes escape pairs, an escape before a plain byte, a doubled FEND, the short frame
  // 00 01, and an escape before a FEND that cuts a frame. That gives 5 frames read and 2
  // malformed: the short one and the cut one.
  const ByteString frames = kFend + Head("TLMI", "RUDAKA") + ByteString{0x03, 0xF0, 0xDB, 0xDC, 0xDB, 0xDD, 0xDB, 0x41} +
                            kFend + kFend + kBeacon + kFend + ByteString{0x00, 0x01} + kFend + kRudakA +
                            ByteString{0xDB} + kFend + kRudakB + kFend;
  const FrameCase expected{"",
                           {},
                           {"TLMI - RUDAKA", "BEACON - OTHER", "TLMI - RUDAKB"},
                           {{"RUDAKA", {0x03, 0xF0, 0xC0, 0xDB, 0xDB, 0x41}}, {"RUDAKB", kBody}},
                           5,
                           2};
  // At shift 0 the frames end exactly at the first boundary. Each step moves the boundary one byte
  // earlier inside them, until at full size the frames start in the second block.
  for (std::size_t shift = 0; shift <= frames.size(); ++shift) {
    SCOPED_TRACE(shift);
    // The 0x55 filler holds no FEND, so it is discarded as lead-in and changes no count.
    const ByteString input = ByteString(kBlock - frames.size() + shift, 0x55) + frames;
    ExpectParse(expected, input);
  }
}

// ---- Progress and stopping -----------------------------------------------------------

TEST(CaptureProgressTest, ReportsEveryBlockWithTheNewLinesAndStopsWhenAsked) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  ByteString input;
  // Frames are repeated until the input passes two blocks by 100 bytes, so three reports are
  // expected, at b, 2b and the end.
  while (input.size() < 2 * kBlock + 100) {
    input.push_back(0xC0);
    input.insert(input.end(), kRudakA.begin(), kRudakA.end());
  }
  // The closing FEND makes the last frame count.
  input.push_back(0xC0);
  const CaptureResult whole = ParseCaptureBytes(input);
  ASSERT_TRUE(whole.ok());

  std::vector<std::int64_t> offsets;
  std::vector<std::string> lines;
  // Every frame here is a stored RUDAKA frame, so after each report the frames read and the frames
  // stored both equal the lines collected so far.
  const CaptureResult reported = ParseCaptureBytes(input, [&](const CaptureProgress& p) {
    offsets.push_back(p.bytesRead);
    for (std::size_t k = 0; k < p.newLines.size(); ++k) lines.emplace_back(p.newLines[k]);
    EXPECT_EQ(p.framesRead, static_cast<std::int64_t>(lines.size()));
    EXPECT_EQ(p.stored, static_cast<std::int64_t>(lines.size()));
    return true;
  });
  ASSERT_TRUE(reported.ok());
  const auto n = static_cast<std::int64_t>(input.size());
  const auto b = static_cast<std::int64_t>(kBlock);
  EXPECT_EQ(offsets, (std::vector<std::int64_t>{b, 2 * b, n}));
  EXPECT_EQ(lines, whole.file.lines);
  EXPECT_TRUE(reported.file.lines.empty());  // handed over, not kept twice

  // Stopped after the first block: what was closed by then stays.
  const CaptureResult stopped = ParseCaptureBytes(input, [](const CaptureProgress&) { return false; });
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error->kind, CaptureErrorKind::Cancelled);
  EXPECT_EQ(stopped.error->byteOffset, b);
  EXPECT_GT(stopped.file.Stored(), 0);
  EXPECT_LT(stopped.file.Stored(), whole.file.Stored());
  // The records kept before cancelling match the stored count.
  EXPECT_EQ(stopped.file.Stored(), static_cast<std::int64_t>(stopped.file.records.size()));

  int calls = 0;
  // Empty input still gets one report, at offset 0. The callback returns true only there, so an ok
  // result shows no second call was made.
  EXPECT_TRUE(ParseCaptureBytes({}, [&](const CaptureProgress& p) {
                ++calls;
                return p.bytesRead == 0;
              }).ok());
  EXPECT_EQ(calls, 1);
}

// ---- Files ----------------------------------------------------------------------------

class CaptureFileTest : public testing::TempDirTest {};

TEST_F(CaptureFileTest, TheFileReaderAgreesWithTheByteReader) {
  for (const char* name : {"capture-a.kiss", "capture-b.kiss"}) {
    SCOPED_TRACE(name);
    const std::string bytes = Slurp(kFixtures / name);
    const CaptureResult fromFile = ReadCaptureFile((kFixtures / name).string());
    // The file's text is viewed as bytes, so both readers see the same input.
    const CaptureResult fromBytes =
        ParseCaptureBytes(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(fromFile.ok()) << fromFile.error->reason;
    EXPECT_EQ(fromFile.file.lines, fromBytes.file.lines);
    EXPECT_EQ(StoredOf(fromFile.file), StoredOf(fromBytes.file));
    EXPECT_EQ(fromFile.file.malformed, fromBytes.file.malformed);
  }
}

// A newline follows every line, the last included, matching the golden text files byte for byte.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The listing and the dump are each compared with their golden companion file.
TEST_F(CaptureFileTest, GoldenCapturesListAndDumpByteForByte) {
  for (const std::string name : {"capture-a.kiss", "capture-b.kiss"}) {
    SCOPED_TRACE(name);
    const CaptureResult r = ReadCaptureFile((kFixtures / name).string());
    ASSERT_TRUE(r.ok()) << r.error->reason;
    EXPECT_EQ(Joined(r.file.lines), Slurp(kFixtures / (name + ".frames.txt")));
    std::vector<std::string> dump;
    for (std::size_t k = 0; k < r.file.records.size(); ++k)
      dump.push_back(DumpLine(static_cast<std::int64_t>(k) + 1, r.file.sources[k], r.file.records[k]));
    EXPECT_EQ(Joined(dump), Slurp(kFixtures / (name + ".dump.txt")));
  }
}

// Both the streaming reader and the whole-file reader must report the same kind, reason and offset
// 0. The user message must hold the path and the reason.
TEST_F(CaptureFileTest, FailuresNameTheFileAndTheReason) {
  struct Case {
    const char* name;
    std::string path;
    CaptureErrorKind kind;
    std::string reason;
  };
  // A directory exists at this path, so opening it succeeds and the failure comes from the read.
  fs::create_directory(dir_ / "folder");
  const std::vector<Case> cases = {
      {"missing", (dir_ / "missing.kiss").string(), CaptureErrorKind::OpenFailed, "No such file or directory"},
      // A folder opens but cannot be read.
      {"folder", (dir_ / "folder").string(), CaptureErrorKind::ReadFailed,
       "read error: Is a directory (byte offset 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureFile streamed;
    CaptureCollector collect(streamed);
    // The progress callback always continues, so any error here comes from the file itself.
    const auto error = StreamCaptureFile(c.path, collect, [](std::int64_t) { return true; });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, c.kind);
    EXPECT_EQ(error->reason, c.reason);
    EXPECT_EQ(error->byteOffset, 0);

    const CaptureResult r = ReadCaptureFile(c.path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, c.kind);
    EXPECT_EQ(r.error->reason, c.reason);
    EXPECT_EQ(r.error->byteOffset, 0);
    EXPECT_TRUE(r.file.lines.empty());
    // The message built from the error is what a user would see; its title and icon are fixed.
    const UserMessage m = r.error->Message();
    EXPECT_NE(m.text.find(c.path), std::string::npos) << m.text;
    EXPECT_NE(m.text.find(c.reason), std::string::npos) << m.text;
    EXPECT_EQ(m.title, kCaptureErrorTitle);
    EXPECT_EQ(m.icon, MessageIcon::Error);
  }
}

// A listing streams the file: its frames go to the sink as they close, and
// after each block the caller is told how far the read has come. Nothing is
// kept on the way: what the sink let go after a block is gone.
TEST_F(CaptureFileTest, StreamingHandsEachFrameToTheSinkAndKeepsNothing) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  ByteString input;
  // Beacon and RUDAKA frames alternate, so half of those listed are stored.
  for (bool beacon = false; input.size() < 2 * kBlock + 100; beacon = !beacon) {
    const ByteString& frame = beacon ? kBeacon : kRudakA;
    input.push_back(0xC0);
    input.insert(input.end(), frame.begin(), frame.end());
  }
  // A trailing short frame, 00 01, is the one malformed frame expected at the end.
  input.insert(input.end(), {0xC0, 0x00, 0x01, 0xC0});
  const fs::path path = dir_ / "blocks.kiss";
  Spit(path, std::string(input.begin(), input.end()));
  const CaptureResult whole = ReadCaptureFile(path.string());
  ASSERT_TRUE(whole.ok());

  // Each block's frames are collected, then moved out and let go.
  CaptureFile block;
  CaptureCollector collect(block);
  std::vector<std::int64_t> offsets;
  std::vector<std::string> lines;
  std::vector<Stored> stored;
  // Each report drains what the sink collected since the last one. The check that fewer than half
  // of all frames are listed shows no earlier block was carried over.
  const auto error = StreamCaptureFile(path.string(), collect, [&](std::int64_t bytesRead) {
    offsets.push_back(bytesRead);
    EXPECT_GT(block.Listed(), 0);
    EXPECT_LT(block.Listed(), whole.file.Listed() / 2);
    lines.insert(lines.end(), block.lines.begin(), block.lines.end());
    for (const Stored& s : StoredOf(block)) stored.push_back(s);
    block.lines.clear();
    // The record store is replaced by an empty one, releasing the previous block's bytes.
    block.records = {};
    block.sources.clear();
    return true;
  });
  ASSERT_FALSE(error) << error->reason;
  const auto n = static_cast<std::int64_t>(input.size());
  const auto b = static_cast<std::int64_t>(kBlock);
  EXPECT_EQ(offsets, (std::vector<std::int64_t>{b, 2 * b, n}));
  EXPECT_EQ(lines, whole.file.lines);
  EXPECT_EQ(stored, StoredOf(whole.file));
  // framesRead and malformed survive the clearing, so they are running totals over the whole
  // stream.
  EXPECT_EQ(block.framesRead, whole.file.framesRead);
  EXPECT_EQ(block.malformed, 1);

  // Without a callback the whole stream is read.
  CaptureFile all;
  CaptureCollector collectAll(all);
  // With no callback given, no progress is reported and the read runs to the end.
  ASSERT_FALSE(StreamCaptureFile(path.string(), collectAll));
  EXPECT_EQ(all.lines, whole.file.lines);
  EXPECT_EQ(StoredOf(all), StoredOf(whole.file));

  CaptureFile stopped;
  CaptureCollector collectStopped(stopped);
  int calls = 0;
  // Returning false at the first report stops the stream after one block, with a single call.
  const auto cancelled = StreamCaptureFile(path.string(), collectStopped, [&](std::int64_t) {
    ++calls;
    return false;
  });
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->kind, CaptureErrorKind::Cancelled);
  EXPECT_EQ(cancelled->byteOffset, b);
  EXPECT_EQ(calls, 1);
  EXPECT_LT(stopped.Listed(), whole.file.Listed() / 2);
}

// ---- Into the shared state -------------------------------------------------------------

TEST(CaptureCommitTest, StoredFramesReplaceTheRecordsAndTheWodHeaderStays) {
  // The loaded state starts as a WOD load with header values set. The commit must replace its
  // records and kind while keeping these header fields.
  SharedState st;
  st.loaded.gNumChannels = 3;
  st.loaded.gCollInterval = 60;
  st.loaded.gStartTime = 25570.5;
  st.loaded.gChannelIds[1] = 28;
  st.loaded.gChannelHex[1] = "1C";
  st.loaded.gHeaderBytes = ByteString(11, 7);
  st.loaded.gLoadedKind = DataKind::Wod;
  st.loaded.gRecords = RecordStore::FixedLength(ByteString(60, 1), 6);

  const ByteString input =
      kFend + kRudakA + kFend + kBeacon + kFend + Head("TLMI", "RUDAKB", 0xE0, 0x61) + kBody + kFend;
  CaptureResult r = ParseCaptureBytes(input);
  ASSERT_TRUE(r.ok());
  CommitCaptureFile(st.loaded, std::move(r.file), "/data/x.kiss");

  EXPECT_EQ(st.loaded.gRecordCount(), 2);
  EXPECT_EQ(st.loaded.gRecordSource, testing::Lines({"RUDAKA", "RUDAKB0"}));
  EXPECT_EQ(ByteString(st.loaded.Record(1).begin(), st.loaded.Record(1).end()), kBody);
  EXPECT_TRUE(st.loaded.Record(2).empty());
  EXPECT_EQ(st.loaded.gInputFileName, "/data/x.kiss");
  EXPECT_TRUE(st.loaded.gDataLoaded);
  EXPECT_EQ(st.loaded.gLoadedKind, DataKind::Tlm);
  EXPECT_FALSE(st.loaded.HasWodData());
  EXPECT_EQ(st.loaded.gNumChannels, 3);
  EXPECT_EQ(st.loaded.gCollInterval, 60);
  EXPECT_EQ(st.loaded.gStartTime, 25570.5);
  EXPECT_EQ(st.loaded.gChannelIds[1], 28);
  EXPECT_EQ(st.loaded.gChannelHex[1], "1C");
  EXPECT_EQ(st.loaded.gHeaderBytes, ByteString(11, 7));
  // The read made each stored frame's channel samples; the load keeps them beside it.
  ASSERT_EQ(st.loaded.gSamples.size(), 2U);
  for (std::int64_t k = 0; k < 2; ++k)
    EXPECT_EQ(st.loaded.gSamples[static_cast<std::size_t>(k)],
              SamplesOfFrame(FrameSource(st.loaded, k), st.loaded.Record(k)))
        << k;
}

// ---- Dump lines -----------------------------------------------------------------------

TEST(CaptureDumpTest, TimeIsSignedLittleEndianAndNeedsAllFourBytes) {
  // The dump time is read from the four bytes after 03 F0 as a signed little-endian count of
  // seconds. FF FF FF FF is -1, one second before 1970, and 00 00 00 80 is the most negative
  // value, in 1901. With fewer than four bytes the field is "-".
  struct Case {
    ByteString payload;
    std::string line;
  };
  const std::vector<Case> cases = {
      {kBody, "1\tS\t7/14/1970 5:28:32\t03F00010000105000A"},
      {{0x03, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF}, "1\tS\t12/31/1969 23:59:59\t03F0FFFFFFFF"},
      {{0x03, 0xF0, 0x00, 0x00, 0x00, 0x80}, "1\tS\t12/13/1901 20:45:52\t03F000000080"},
      {{0x03, 0xF0, 0x00, 0x00, 0x00}, "1\tS\t-\t03F0000000"},
      {{0x03, 0xF0}, "1\tS\t-\t03F0"},
  };
  // Fields are the number, the source, the time and the payload in uppercase hex, separated by
  // tabs.
  for (const Case& c : cases) EXPECT_EQ(DumpLine(1, "S", c.payload), c.line);
}

// The first byte of a source call may be any character: a listing shows a
// control byte as an escape, so a frame stays one line and a dump line keeps
// its four fields.
TEST(CaptureDumpTest, ControlBytesInCallsAreShownAsEscapes) {
  // Newline, tab and carriage return show as named escapes, other control bytes and 7F as \x with
  // uppercase hex, and a backslash passes through unchanged.
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      // clang-format off
      {"RUDAKA", "RUDAKA"},     {"\nUDAKA", "\\nUDAKA"}, {"\tX", "\\tX"}, {"\x1B" "C", "\\x1BC"},
      {"\rX", "\\rX"},         {"\x7FZ", "\\x7FZ"},     {"a\\b", "a\\b"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(ListingText(c.text), c.shown);
    // The same escaping applies inside a whole listing line and in a dump line's source field, so
    // a tab in a call cannot add a field.
    EXPECT_EQ(ListingText("TLMI - " + c.text), "TLMI - " + c.shown);
    EXPECT_EQ(DumpLine(7, c.text, ByteString{0x03, 0xF0}), "7\t" + c.shown + "\t-\t03F0");
  }
}

}  // namespace
}  // namespace pindaro
