// The tidy export of a small WOD file worked out by hand: its heading, times,
// plain values, raw counts, quoting, channel choice and time range; and the
// texts it reads from a command line.
#include "wod/tidy_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "coeff_rows.h"
#include "core/text.h"
#include "test_files.h"

namespace pindaro {
namespace {

using testing::Set;

constexpr std::int64_t kStart = 1'000'000'000;  // 2001-09-09T01:46:40Z

// Three positions holding channels 2, 10 and 3, three records a minute apart:
//   Battery (V)   12.5 + 0.01x       raw 100, 1, 0
//   Temp...       -0.25 + 0.5x       raw 0, 1, 3   (its name needs quotes)
//   Sun (deg)     x                  raw 258, 65535, 0
SharedState SmallFile(std::int16_t interval = 60) {
  SharedState s;
  auto& c = s.calibration;
  c.gCoeff[2].Description = "Battery";
  c.gCoeff[2].Units = "V";
  Set(c.gCoeff[2], {12.5, 0.01, 0, 0, 0, 0});
  c.gCoeff[10].Description = "Temp; panel, \"outer\"";
  Set(c.gCoeff[10], {-0.25, 0.5, 0, 0, 0, 0});
  c.gCoeff[3].Description = "Sun";
  c.gCoeff[3].Units = "deg";
  Set(c.gCoeff[3], {0, 1, 0, 0, 0, 0});
  c.gCoeffCount = 11;  // rows 0..10, as a file of eleven rows gives them

  RecordStore records;
  for (const ByteString& r :
       {ByteString{100, 0, 0, 0, 2, 1}, ByteString{1, 0, 1, 0, 255, 255}, ByteString{0, 0, 3, 0, 0, 0}})
    records.Append(r);
  s.loaded.ReplaceRecords(DataKind::Wod, std::move(records), {}, "/data/orbit.wod");
  s.loaded.gHeaderBytes = {0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, static_cast<std::uint8_t>(interval), 0, 3};
  s.loaded.gStartTime = UnixToDate(static_cast<std::int32_t>(kStart));
  s.loaded.gCollInterval = interval;
  s.loaded.gNumChannels = 3;
  s.loaded.gChannelIds[1] = 2;
  s.loaded.gChannelIds[2] = 10;
  s.loaded.gChannelIds[3] = 3;
  return s;
}

std::string Tidy(const SharedState& s, const TidyOptions& options) {
  auto content = TidyCsvContent(s, options);
  if (const std::string* why = std::get_if<std::string>(&content)) return "error: " + *why;
  return ExportText(std::get<ExportContent>(content));
}

TEST(TidyCsv, EachOptionAndAllTogether) {
  const SharedState s = SmallFile();
  struct Case {
    const char* what;
    TidyOptions options;
    std::string expected;
  };
  const Case cases[] = {
      {"defaults",
       {},
       "time_utc,Battery (V),\"Temp; panel, \"\"outer\"\"\",Sun (deg)\r\n"
       "2001-09-09T01:46:40Z,13.5,-0.25,258\r\n"
       "2001-09-09T01:47:40Z,12.51,0.25,65535\r\n"
       "2001-09-09T01:48:40Z,12.5,1.25,0\r\n"},
      {"tabs quote only what holds a tab, a quote or a line end",
       {.delimiter = '\t'},
       "time_utc\tBattery (V)\t\"Temp; panel, \"\"outer\"\"\"\tSun (deg)\r\n"
       "2001-09-09T01:46:40Z\t13.5\t-0.25\t258\r\n"
       "2001-09-09T01:47:40Z\t12.51\t0.25\t65535\r\n"
       "2001-09-09T01:48:40Z\t12.5\t1.25\t0\r\n"},
      {"raw counts after their values",
       {.raw = true},
       "time_utc,Battery (V),Battery (V) raw,\"Temp; panel, \"\"outer\"\"\",\"Temp; panel, \"\"outer\"\" raw\","
       "Sun (deg),Sun (deg) raw\r\n"
       "2001-09-09T01:46:40Z,13.5,100,-0.25,0,258,258\r\n"
       "2001-09-09T01:47:40Z,12.51,1,0.25,1,65535,65535\r\n"
       "2001-09-09T01:48:40Z,12.5,0,1.25,3,0,0\r\n"},
      {"channels keep file order",
       {.channels = {3, 2}},
       "time_utc,Battery (V),Sun (deg)\r\n"
       "2001-09-09T01:46:40Z,13.5,258\r\n"
       "2001-09-09T01:47:40Z,12.51,65535\r\n"
       "2001-09-09T01:48:40Z,12.5,0\r\n"},
      {"a range includes both ends",
       {.from = kStart + 60, .to = kStart + 120},
       "time_utc,Battery (V),\"Temp; panel, \"\"outer\"\"\",Sun (deg)\r\n"
       "2001-09-09T01:47:40Z,12.51,0.25,65535\r\n"
       "2001-09-09T01:48:40Z,12.5,1.25,0\r\n"},
      {"a range between records",
       {.from = kStart + 1, .to = kStart + 119},
       "time_utc,Battery (V),\"Temp; panel, \"\"outer\"\"\",Sun (deg)\r\n"
       "2001-09-09T01:47:40Z,12.51,0.25,65535\r\n"},
      {"a range after the file",
       {.from = kStart + 121},
       "time_utc,Battery (V),\"Temp; panel, \"\"outer\"\"\",Sun (deg)\r\n"},
      {"everything at once",
       {.delimiter = ';', .raw = true, .channels = {10}, .from = kStart, .to = kStart + 60},
       "time_utc;\"Temp; panel, \"\"outer\"\"\";\"Temp; panel, \"\"outer\"\" raw\"\r\n"
       "2001-09-09T01:46:40Z;-0.25;0\r\n"
       "2001-09-09T01:47:40Z;0.25;1\r\n"},
      {"an id the file lacks", {.channels = {2, 0x3F}}, "error: channel 3F is not in this file"},
      {"positions as a window names them, and records by number",
       {.positions = {3, 1, 3, 9}, .firstRecord = 1, .lastRecord = 5},
       "time_utc,Sun (deg),Battery (V),Sun (deg)\r\n"
       "2001-09-09T01:47:40Z,65535,12.51,65535\r\n"
       "2001-09-09T01:48:40Z,0,12.5,0\r\n"},
      {"records by number within a time range",
       {.to = kStart + 60, .firstRecord = 1},
       "time_utc,Battery (V),\"Temp; panel, \"\"outer\"\"\",Sun (deg)\r\n"
       "2001-09-09T01:47:40Z,12.51,0.25,65535\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tidy(s, c.options), c.expected) << c.what;
}

// A chosen id that the file lists twice is read where every reader by id
// reads it: at its first position, in one column.
TEST(TidyCsv, AChosenIdHeldTwiceIsReadAtItsFirstPosition) {
  SharedState s = SmallFile();
  s.loaded.gChannelIds[1] = 3;  // positions 1 and 3 both hold Sun
  EXPECT_EQ(Tidy(s, {.channels = {3}}),
            "time_utc,Sun (deg)\r\n"
            "2001-09-09T01:46:40Z,100\r\n"
            "2001-09-09T01:47:40Z,1\r\n"
            "2001-09-09T01:48:40Z,0\r\n");
}

// A name is quoted when it holds the delimiter in use, and only then: a
// semicolon or a tab alone calls for quotes under its own delimiter, and
// under the others it is plain text.
TEST(TidyCsv, ANameIsQuotedForTheDelimiterInUse) {
  struct Case {
    const char* name;
    char delimiter;
    std::string heading;
  };
  const Case cases[] = {
      {"Temp;panel", ';', "time_utc;\"Temp;panel\";\"Temp;panel raw\"\r\n"},
      {"Temp\tpanel", '\t', "time_utc\t\"Temp\tpanel\"\t\"Temp\tpanel raw\"\r\n"},
      {"Temp;panel", ',', "time_utc,Temp;panel,Temp;panel raw\r\n"},
      {"Temp\tpanel", ',', "time_utc,Temp\tpanel,Temp\tpanel raw\r\n"},
      {"Temp,panel", ';', "time_utc;Temp,panel;Temp,panel raw\r\n"},
      {"Temp;panel,outer", '\t', "time_utc\tTemp;panel,outer\tTemp;panel,outer raw\r\n"},
  };
  for (const Case& c : cases) {
    SharedState s = SmallFile();
    s.calibration.gCoeff[10].Description = c.name;
    const std::string text = Tidy(s, {.delimiter = c.delimiter, .raw = true, .channels = {10}});
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.heading) << c.name << " with " << int{c.delimiter};
  }
}

// With no time between records, every record stands at the start.
// A channel the coefficient file has no row for (here 10, past a file of
// rows 0..3) has no value: its column is named by its id, never left unnamed,
// and holds nothing but, with --raw, its raw count.
TEST(TidyCsv, AChannelWithoutACoefficientRowIsNamedByItsIdAndLeftEmpty) {
  SharedState s = SmallFile();
  s.calibration.gCoeffCount = 4;
  EXPECT_EQ(Tidy(s, {.raw = true}),
            "time_utc,Battery (V),Battery (V) raw,channel 10,channel 10 raw,Sun (deg),Sun (deg) raw\r\n"
            "2001-09-09T01:46:40Z,13.5,100,,0,258,258\r\n"
            "2001-09-09T01:47:40Z,12.51,1,,1,65535,65535\r\n"
            "2001-09-09T01:48:40Z,12.5,0,,3,0,0\r\n");
}

TEST(TidyCsv, AZeroIntervalKeepsAllRecordsOrNone) {
  const SharedState s = SmallFile(0);
  const std::string all = Tidy(s, {.channels = {3}, .from = kStart, .to = kStart});
  EXPECT_EQ(all,
            "time_utc,Sun (deg)\r\n2001-09-09T01:46:40Z,258\r\n2001-09-09T01:46:40Z,65535\r\n"
            "2001-09-09T01:46:40Z,0\r\n");
  EXPECT_EQ(Tidy(s, {.channels = {3}, .to = kStart - 1}), "time_utc,Sun (deg)\r\n");
}

class TidyCsvFileTest : public testing::TempDirTest {};

TEST_F(TidyCsvFileTest, WrittenWholeBesideTheFileOrRefused) {
  EXPECT_EQ(TidyCsvPath("/d/orbit.wod", ','), "/d/orbit.wod.tidy.csv");
  EXPECT_EQ(TidyCsvPath("/d/orbit.wod", ';'), "/d/orbit.wod.tidy.csv");
  EXPECT_EQ(TidyCsvPath("/d/orbit.wod", '\t'), "/d/orbit.wod.tidy.tsv");

  const SharedState s = SmallFile();
  const std::string out = (dir_ / "orbit.wod.tidy.csv").string();
  ASSERT_EQ(WriteTidyCsv(s, {.raw = true}, out), std::nullopt);
  EXPECT_EQ(testing::Slurp(out), Tidy(s, {.raw = true}));

  const auto missing = WriteTidyCsv(s, {.channels = {0x3F}}, (dir_ / "other.csv").string());
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text, "channel 3F is not in this file.");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.csv"));

  const SharedState none;
  const auto refused = WriteTidyCsv(none, {}, (dir_ / "none.csv").string());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->text, "No Telemetry Data File had been loaded.");

  // The WOD file itself, by its name or another link to it, is never replaced.
  SharedState own = SmallFile();
  own.loaded.gInputFileName = (dir_ / "orbit.wod").string();
  testing::Spit(dir_ / "orbit.wod", "the WOD bytes");
  std::filesystem::create_hard_link(dir_ / "orbit.wod", dir_ / "link.wod");
  for (const char* name : {"orbit.wod", "link.wod"}) {
    SCOPED_TRACE(name);
    const auto itself = WriteTidyCsv(own, {}, (dir_ / name).string());
    ASSERT_TRUE(itself);
    EXPECT_EQ(itself->text,
              "The tidy file cannot replace the WOD file " + own.loaded.gInputFileName + " it is made from.");
    EXPECT_EQ(testing::Slurp(dir_ / "orbit.wod"), "the WOD bytes");
  }
}

TEST(TidyCsv, ChannelIdsAreHexInAnyCase) {
  struct Case {
    const char* list;
    std::optional<std::vector<int>> ids;
    const char* bad;
  };
  const Case cases[] = {
      {"1C", std::vector<int>{0x1C}, ""},
      {"1c, 3F,0,ff", std::vector<int>{0x1C, 0x3F, 0, 0xFF}, ""},
      {"", std::nullopt, ""},
      {"1C,,2", std::nullopt, ""},
      {"1G", std::nullopt, "1G"},
      {"-1", std::nullopt, "-1"},
      {"0x1C", std::nullopt, "0x1C"},
      {"12345", std::nullopt, "12345"},
      // The channel key's text names a WOD id in decimal; a RUDAK key names none.
      {"1C, WOD:28", std::vector<int>{0x1C, 28}, ""},
      {"1C,A:5", std::nullopt, "A:5"},
  };
  for (const Case& c : cases) {
    std::string bad = "unset";
    EXPECT_EQ(ParseChannelIds(c.list, &bad), c.ids) << c.list;
    if (!c.ids) {
      EXPECT_EQ(bad, c.bad) << c.list;
    }
  }
}

TEST(IsoUtc, ReadsBackWhatItWritesAndNothingElse) {
  const std::int64_t round[] = {-62'167'219'200, -1, 0, 951'782'400, kStart, 2'147'483'647, 253'402'300'799};
  for (const std::int64_t t : round) EXPECT_EQ(ParseIsoUtc(IsoUtcText(t)), t) << IsoUtcText(t);
  EXPECT_EQ(IsoUtcText(kStart), "2001-09-09T01:46:40Z");
  EXPECT_EQ(IsoUtcText(-1), "1969-12-31T23:59:59Z");
  EXPECT_EQ(ParseIsoUtc("2000-02-29T12:00:00Z"), 951'825'600);
  for (const char* bad : {"2001-02-29T00:00:00Z", "2001-09-09 01:46:40Z", "2001-09-09T01:46:40", "2001-09-09t01:46:40Z",
                          "2001-09-09T24:00:00Z", "2001-09-09T01:60:00Z", "2001-9-09T01:46:40Z", "2001-00-10T00:00:00Z",
                          "2001-04-31T00:00:00Z", "+001-09-09T01:46:40Z", "2001-09-09T01:46:40Z ", ""})
    EXPECT_EQ(ParseIsoUtc(bad), std::nullopt) << bad;
}

TEST(PlainForm, WrittenInPlaceAsInAString) {
  const double values[] = {0,      -0.25, 0.5,   12.51,  -1e-5,   1e-5,    123456789.1234,
                           1e20,   -1e20, 65535, 0.0102, -0.0102, 1.0 / 3, std::numeric_limits<double>::max(),
                           -1e-300};
  for (const double v : values) {
    char buf[kMaxStrForm + 1];
    EXPECT_EQ(std::string(buf, WritePlainForm(buf, v)), PlainForm(v)) << v;
  }
}

}  // namespace
}  // namespace pindaro
