// Frame archives: each line is the frame a KISS frame would carry after a
// receive-time marker of the line's time, so an archive and the equivalent
// KISS capture list, store and time the same frames; lines that are not of
// the form are malformed and named by number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archive_line.h"
#include "core/file_kind.h"
#include "tlm/archive_decoder.h"
#include "tlm/ax25_frame.h"
#include "tlm/capture_reader.h"
#include "tlm/kiss_encoder.h"
#include "tlm_frames.h"

namespace pindaro {
namespace {

const auto Frame = testing::TlmiFrame;

std::string Hex(const ByteString& bytes, bool lower) {
  std::string out;
  for (std::uint8_t b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, lower ? "%02x" : "%02X", b);
    out += two;
  }
  return out;
}

ByteView View(const std::string& text) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(ArchiveLine, TheFormIsReadStrictly) {
  const auto line = ParseArchiveLine("2024-03-10 09:53:03|a8C0|more|fields\r");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->unixSeconds, 1710064383);
  EXPECT_EQ(line->hex, "a8C0");
  for (const char* bad : {"2024-02-30 00:00:00|A8", "2024-03-10 24:00:00|A8", "2024-03-10T09:53:03|A8",
                          "2024-03-10 09:53:03|A8C", "2024-03-10 09:53:03|A8G0", "2024-03-10 09:53:03|",
                          "2024-03-10 09:53:03", " 2024-03-10 09:53:03|A8", "24-03-10 09:53:03|A8"})
    EXPECT_FALSE(ParseArchiveLine(bad)) << bad;
}

struct BadLines final : FrameSink {
  CaptureFile file;
  std::vector<std::int64_t> lines;
  void OnFrame(const ClosedFrame& f) override { CaptureCollector(file).OnFrame(f); }
  void OnMalformed(MalformedFrame why) override { CaptureCollector(file).OnMalformed(why); }
  void OnBadLine(std::int64_t line) override { lines.push_back(line); }
};

TEST(Archive, ReadsAsTheEquivalentKissCaptureWithItsTimes) {
  const std::vector<ByteString> frames = {Frame("RUDAKA", {0x03, 0xF0, 0x00, 0xCA, 0x9A, 0x3B, 5, 0x00, 0xC0}),
                                          Frame("W1AW", {0x03, 0xF0}), Frame("RUDAKB", {0x03, 0xF0, 0xDB, 1, 2, 3})};
  const std::int64_t seconds[] = {1710064383, 1710064384, 1710064390};
  const char* const times[] = {"2024-03-10 09:53:03", "2024-03-10 09:53:04", "2024-03-10 09:53:10"};
  // Lower and upper case, extra fields, CR LF, blank lines and a last line
  // without its line end.
  const std::string archive = std::string("\n") + times[0] + "|" + Hex(frames[0], true) + "|SP3ABC|-12.5\r\n" +
                              times[1] + "|" + Hex(frames[1], false) + "\n\n" + times[2] + "|" + Hex(frames[2], false);
  ByteString kiss{kFend};
  for (std::size_t k = 0; k < frames.size(); ++k) {
    ByteString marker;
    const std::int64_t ms = seconds[k] * 1000;
    for (int i = 7; i >= 0; --i) marker.push_back(static_cast<std::uint8_t>(ms >> (8 * i)));
    AppendKissFrame(kiss, marker, kReceiveTimeCommand);
    AppendKissFrame(kiss, frames[k]);
  }
  EXPECT_EQ(SniffDataFile(View(archive)), DataFileKind::Capture);
  const CaptureResult a = ParseCaptureBytes(View(archive));
  const CaptureResult b = ParseCaptureBytes(kiss);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.file.lines, b.file.lines);
  EXPECT_EQ(a.file.lines, (std::vector<std::string>{"TLMI - RUDAKA", "TLMI - W1AW", "TLMI - RUDAKB"}));
  EXPECT_EQ(a.file.sources, b.file.sources);
  ASSERT_EQ(a.file.records.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(std::ranges::equal(a.file.records[k], b.file.records[k]));
    EXPECT_EQ(a.file.received.At(static_cast<std::int64_t>(k)), seconds[k] * 1000);
  }
  EXPECT_EQ(a.file.framesRead, 3);
  EXPECT_EQ(a.file.malformed, 0);
}

TEST(Archive, LinesThatAreNoFramesAreCountedAndNamed) {
  const std::string good = "2024-03-10 09:53:03|" + Hex(Frame("RUDAKA", {0x03, 0xF0}), false);
  const std::string archive = good + "\n2024-02-30 09:53:03|A8\nnot a line\n" + good + "\n2024-03-10 09:53:03|ABC\n" +
                              "2024-03-10 09:53:03|A8\n\n";  // too short for its addresses: malformed as a KISS frame
  for (std::size_t cut = 1; cut < archive.size(); cut += 7) {
    BadLines sink;
    std::unique_ptr<FrameDecoder> decoder = CaptureFrames(sink);
    decoder->Feed(View(archive.substr(0, cut)));
    decoder->Feed(View(archive.substr(cut)));
    decoder->Finish();
    EXPECT_EQ(sink.lines, (std::vector<std::int64_t>{2, 3, 5})) << cut;
    EXPECT_EQ(sink.file.Stored(), 2);
    EXPECT_EQ(sink.file.malformed, 4);
  }
}

// A long first frame (a 64 KiB frame is allowed) in hex.
std::string LongLine() {
  ByteString body(2500, 0x41);
  body[0] = 0x03;
  body[1] = 0xF0;
  return "2024-03-10 09:53:03|" + Hex(Frame("RUDAKA", body), false);
}

// One rule for every command: a line of the form beginning in the first 4 kB,
// before any FEND, makes an archive, however long it is and whatever lines
// come before it; those lines are its first bad lines.
TEST(Archive, TheHeadTellsAnArchiveReadingAsFarAsItsLinesNeed) {
  const std::string good = "2024-03-10 09:53:03|" + Hex(Frame("RUDAKA", {0x03, 0xF0}), false);
  const std::string fend(1, '\xC0');
  struct Case {
    const char* what;
    std::string head;
    bool whole;
    HeadKind kind;
  };
  const std::vector<Case> cases = {
      {"a line", good + "\n", true, HeadKind::Archive},
      {"a line without its line end", good, true, HeadKind::Archive},
      {"a line not yet ended", good, false, HeadKind::NeedMore},
      {"a 5 kB first line", LongLine() + "\n", true, HeadKind::Archive},
      {"a 5 kB first line, its first 4 kB", LongLine().substr(0, kSniffBytes), false, HeadKind::NeedMore},
      {"a heading", "time|frame\n" + good + "\n", true, HeadKind::Archive},
      {"a leap second first", "2016-12-31 23:59:60|A8\n" + good + "\n", true, HeadKind::Archive},
      {"a NUL in the first line", std::string("2024-03-10 09:53:03|A8\0\n", 24) + good, true, HeadKind::Archive},
      {"lines ended by CR", "time|frame\r" + good + "\r" + good + "\r", true, HeadKind::Archive},
      {"blank lines first", "\n \r\n\t\n" + good, true, HeadKind::Archive},
      {"text", "not a line\nnor this\n", true, HeadKind::Unknown},
      {"text without a FEND, not yet 4 kB", "not a line\n", false, HeadKind::NeedMore},
      {"a line indented", " " + good + "\n", true, HeadKind::Unknown},
      {"a line after 4 kB of others", std::string(kSniffBytes, '\n') + good + "\n", true, HeadKind::Unknown},
      {"a line longer than any frame", good + std::string(kMaxArchiveLineBytes, '0') + "\n" + good, true,
       HeadKind::Unknown},
      {"KISS", fend + good + "\n", true, HeadKind::Kiss},
      {"line noise, then KISS", "ATZ\r\nOK\r\n" + fend + "\n" + good + "\n", true, HeadKind::Kiss},
      {"a line with a FEND in a field after its frame", good + "|\xC0lvaro\n", true, HeadKind::Archive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(static_cast<int>(JudgeHead(View(c.head), c.whole)), static_cast<int>(c.kind));
  }
}

// Each line's number counts every line end (LF, CR LF or a lone CR) and every
// blank line; a first line that is no frame is named like any other.
TEST(Archive, BadLinesAreNamedByTheirNumberWhateverEndsThem) {
  const std::string good = "2024-03-10 09:53:03|" + Hex(Frame("RUDAKA", {0x03, 0xF0}), false);
  const std::string tooLong = "2024-03-10 09:53:03|" + std::string(kMaxArchiveLineBytes, '0');
  struct Case {
    const char* what;
    std::string archive;
    std::vector<std::int64_t> bad;
    std::int64_t stored;
  };
  const std::vector<Case> cases = {
      {"a heading", "time|frame\n" + good + "\n" + good + "\n", {1}, 2},
      {"a leap second first", "2016-12-31 23:59:60|A8\n" + good + "\n", {1}, 1},
      {"a NUL in the first line", std::string("2024-03-10 09:53:03|A8\0\n", 24) + good, {1}, 1},
      {"a 5 kB first line", LongLine() + "\nx\n" + good, {2}, 2},
      {"blank lines counted", good + "\n\n  \n\t\nx\n", {5}, 1},
      {"CR LF and a lone CR line", good + "\r\n\r\n" + good + "\r\nx\r\n", {4}, 2},
      {"lone CRs", "time|frame\r" + good + "\r\rx\r" + good, {1, 4}, 2},
      {"a line longer than any frame", good + "\n" + tooLong + "\n" + good + "\n", {2}, 2},
      {"a last line without its line end", good + "\n" + good, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Wherever the pieces break: a CR LF split in two is one line end.
    for (std::size_t cut = 1; cut < c.archive.size(); cut += 1 + c.archive.size() / 40) {
      BadLines sink;
      std::unique_ptr<FrameDecoder> decoder = CaptureFrames(sink);
      decoder->Feed(View(c.archive.substr(0, cut)));
      decoder->Feed(View(c.archive.substr(cut)));
      decoder->Finish();
      EXPECT_EQ(sink.lines, c.bad) << cut;
      EXPECT_EQ(sink.file.Stored(), c.stored) << cut;
    }
  }
}

}  // namespace
}  // namespace pindaro
