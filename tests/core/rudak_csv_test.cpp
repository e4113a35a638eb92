// The comma-delimited file of a capture's RUDAK frames, checked against texts
// worked out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_messages.h"
#include "line_lists.h"
#include "test_files.h"
#include "tlm/rudak_csv.h"

namespace pindaro {
namespace {

using testing::Slurp;

// The channel columns in file order: A00..A62, then B00..B41.
std::vector<std::string> ChannelColumns() {
  std::vector<std::string> names;
  for (int c = 0; c <= 62; ++c) names.push_back((c < 10 ? "A0" : "A") + std::to_string(c));
  for (int c = 0; c <= 41; ++c) names.push_back((c < 10 ? "B0" : "B") + std::to_string(c));
  return names;
}

// The heading: `named` gives the column names of calibrated channels, every
// other channel is "<column> raw".
std::string Heading(const std::map<std::string, std::string>& named) {
  std::string line = "frame,source,time_utc,received_utc";
  for (const std::string& c : ChannelColumns()) line += "," + (named.contains(c) ? named.at(c) : c + " raw");
  return line + "\r\n";
}

// A frame's row: `start` (frame, source, time), its receive time, then
// `values` in their channels' columns and nothing in the others.
std::string Row(const std::string& start, const std::map<std::string, std::string>& values,
                const std::string& received = "") {
  std::string line = start + "," + received;
  for (const std::string& c : ChannelColumns()) line += "," + (values.contains(c) ? values.at(c) : "");
  return line + "\r\n";
}

// The heading of a capture without coefficients, written out in full: every
// channel of unit A, then every one of unit B from B00, each with two digits.
class RudakCsvTest : public testing::TempDirTest {};

TEST_F(RudakCsvTest, TheHeadingNamesEveryChannelOfBothUnits) {
  constexpr std::string_view kHeading =
      "frame,source,time_utc,received_utc"
      ",A00 raw,A01 raw,A02 raw,A03 raw,A04 raw,A05 raw,A06 raw,A07 raw,A08 raw,A09 raw"
      ",A10 raw,A11 raw,A12 raw,A13 raw,A14 raw,A15 raw,A16 raw,A17 raw,A18 raw,A19 raw"
      ",A20 raw,A21 raw,A22 raw,A23 raw,A24 raw,A25 raw,A26 raw,A27 raw,A28 raw,A29 raw"
      ",A30 raw,A31 raw,A32 raw,A33 raw,A34 raw,A35 raw,A36 raw,A37 raw,A38 raw,A39 raw"
      ",A40 raw,A41 raw,A42 raw,A43 raw,A44 raw,A45 raw,A46 raw,A47 raw,A48 raw,A49 raw"
      ",A50 raw,A51 raw,A52 raw,A53 raw,A54 raw,A55 raw,A56 raw,A57 raw,A58 raw,A59 raw"
      ",A60 raw,A61 raw,A62 raw"
      ",B00 raw,B01 raw,B02 raw,B03 raw,B04 raw,B05 raw,B06 raw,B07 raw,B08 raw,B09 raw"
      ",B10 raw,B11 raw,B12 raw,B13 raw,B14 raw,B15 raw,B16 raw,B17 raw,B18 raw,B19 raw"
      ",B20 raw,B21 raw,B22 raw,B23 raw,B24 raw,B25 raw,B26 raw,B27 raw,B28 raw,B29 raw"
      ",B30 raw,B31 raw,B32 raw,B33 raw,B34 raw,B35 raw,B36 raw,B37 raw,B38 raw,B39 raw"
      ",B40 raw,B41 raw"
      "\r\n";
  SharedState s;
  s.loaded.ReplaceRecords(DataKind::Tlm, RecordStore(), {}, "x.kiss");
  const std::string path = (dir_ / "x.kiss.csv").string();
  ASSERT_FALSE(WriteRudakCsv(s, path));
  EXPECT_EQ(Slurp(path), kHeading);
}

// Six stored frames: two whose source is not a RUDAK unit (still numbered),
// one too short for a time, repeated channels, channels outside the unit's
// table and a triplet cut short at the end.
TEST_F(RudakCsvTest, AHandCheckedCaptureIsWrittenWhole) {
  SharedState s;
  Calibration& cal = s.calibration;
  cal.gRudakACoeff[5] = {"5", "Temp, \"board\"", 0, 0.5, 0, 0, 0, 0, "C", true};  // x/2
  cal.gRudakACoeff[7] = {"7", "", 0, 0, 1.5, 0, 0, 0, "", true};                  // 1.5
  cal.gRudakBCoeff[2] = {"2", "Bus", 0, 0, 0, 0, 0, 0, "V", true};                // 0
  cal.gRudakBCoeff[30] = {"30", "LAN current", 0, 0, 0, 0, 2, 0, "", true};       // 2x (quintic)
  RecordStore frames;
  // 03 F0, the time in seconds (low byte first), then channel, high, low triplets.
  // clang-format off
  const std::vector<ByteString> payloads = {
      // 1000000000 s; A05 twice, A63 and 99 unknown to A, then two spare bytes.
      {0x03, 0xF0, 0x00, 0xCA, 0x9A, 0x3B,
       5, 0x00, 0x14,  0, 0xFF, 0xFE,  5, 0x00, 0x0A,  63, 0x01, 0x02,  99, 0x00, 0x00,  62, 0x80, 0x00,
       7, 0x12, 0x34,  1, 2},
      {0x03, 0xF0, 0x00, 0x00, 0x00, 0x00,  1, 0x00, 0x01},
      // -1 s; B42 unknown to B; no file gave B05, only A05.
      {0x03, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF,
       30, 0x00, 0x03,  41, 0x7F, 0xFF,  42, 0x00, 0x01,  5, 0x00, 0x09,  2, 0x12, 0x34},
      {0x03, 0xF0, 0x01, 0x02, 0x03},
      {0x03, 0xF0, 0x00, 0x00, 0x00, 0x00,  1, 0x00, 0x01},
      {0x03, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F,  47, 0x00, 0x02},
  };
  // clang-format on
  for (const ByteString& p : payloads) frames.Append(p);
  ReceiveTimes received;  // the first frame's, and the last's before 1970
  received.Add(0, 1000000000250);
  received.Add(5, -1);
  s.loaded.ReplaceRecords(DataKind::Tlm, std::move(frames),
                          testing::Lines({"RUDAKA", "W1AW", "RUDAKB", "RUDAKB", "RUDAKA0", "RUDAKA"}),
                          (dir_ / "pass.kiss").string(), std::move(received));

  const std::string expected =
      Heading({{"A05", "\"A05 Temp, \"\"board\"\" (C)\""},
               {"A07", "A07"},
               {"B02", "B02 Bus (V)"},
               {"B30", "B30 LAN current"}}) +
      Row("1,RUDAKA,2001-09-09T01:46:40Z", {{"A00", "-2"}, {"A05", "5"}, {"A07", "1.5"}, {"A62", "-32768"}},
          "2001-09-09T01:46:40.250Z") +
      Row("3,RUDAKB,1969-12-31T23:59:59Z", {{"B02", "0"}, {"B05", "9"}, {"B30", "6"}, {"B41", "32767"}}) +
      Row("4,RUDAKB,", {}) + Row("6,RUDAKA,2038-01-19T03:14:07Z", {{"A47", "2"}}, "1969-12-31T23:59:59.999Z");
  EXPECT_EQ(ExportText(RudakCsvContent(s)), expected);

  const std::string path = RudakCsvPath(s.loaded.gInputFileName);
  EXPECT_EQ(path, (dir_ / "pass.kiss.csv").string());
  const std::optional<UserMessage> m = WriteRudakCsv(s, path);
  ASSERT_FALSE(m) << m->text;
  EXPECT_EQ(Slurp(path), expected);
}

TEST(RudakCsv, ACaptureWithoutRudakFramesGivesTheHeadingAlone) {
  const std::vector<std::vector<std::string>> cases = {{}, {"W1AW", "RUDAK", "rudaka"}};
  for (const std::vector<std::string>& sources : cases) {
    SharedState s;
    RecordStore frames;
    LineList calls;
    for (const std::string& source : sources) {
      frames.Append(ByteString{0x03, 0xF0, 0, 0, 0, 0, 1, 0, 1});
      calls.Append(source);
    }
    s.loaded.ReplaceRecords(DataKind::Tlm, std::move(frames), std::move(calls), "x.kiss");
    EXPECT_FALSE(RudakCsvRefusal(s));
    EXPECT_EQ(ExportText(RudakCsvContent(s)), Heading({})) << sources.size() << " frames";
  }
}

TEST_F(RudakCsvTest, NothingLoadedOrAWodFileIsRefused) {
  struct Case {
    const char* what;
    std::optional<DataKind> loaded;
    std::string_view text;
  };
  const Case cases[] = {
      {"nothing loaded", std::nullopt, kNoDataText},
      {"a WOD file", DataKind::Wod, kNoCaptureText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SharedState s;
    const std::string path = (dir_ / "x.csv").string();
    if (c.loaded) s.loaded.ReplaceRecords(*c.loaded, RecordStore::FixedLength(ByteString(24, 1), 12), {}, path);
    for (const std::optional<UserMessage>& m : {RudakCsvRefusal(s), WriteRudakCsv(s, path)}) {
      ASSERT_TRUE(m);
      EXPECT_EQ(m->text, c.text);
      EXPECT_EQ(m->title, kNoDataTitle);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
}  // namespace pindaro
