#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wod/echo_panel.h"

namespace pindaro {
namespace {

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

struct LineCase {
  const char* description;
  double v;
  const char* units;
  std::string expected;
};

TEST(EchoChannelLine, AlignsDescriptionValueAndUnits) {
  const std::string desc21 = "ABCDEFGHIJKLMNOPQRSTU";
  const LineCase cases[] = {
      {"Battery Volt", 12.3456, "V", "Battery Volt" + Blanks(4) + "12.35" + Blanks(1) + "V"},
      {"Temp", -5.5, "C", "Temp" + Blanks(12) + "-5.5" + Blanks(2) + "C"},
      {"Current", 0.5, "A", "Current" + Blanks(11) + ".5" + Blanks(2) + "A"},
      // 1000 is not above 1000 (one blank of gap) and keeps at most one decimal.
      {"Pressure", 1000, "kPa", "Pressure" + Blanks(7) + "1000" + Blanks(3) + "kPa"},
      {"Pressure", 1000.06, "kPa", "Pressure" + Blanks(6) + "1000.1" + Blanks(2) + "kPa"},
      // Negative values of any size take two decimals and no gap above 1000.
      {"Big", -1500, "m", "Big" + Blanks(10) + "-1500" + Blanks(4) + "m"},
      {"Big", -1500.126, "m", "Big" + Blanks(10) + "-1500.13" + Blanks(1) + "m"},
      // A long description is not shortened and nothing fills beyond column 22.
      {desc21.c_str(), 123.456, "mA", desc21 + Blanks(2) + "123.46" + "mA"},
      {"One", 1, "V", "One" + Blanks(10) + Blanks(4) + " 1" + Blanks(3) + "V"},
      {"One", 1.0001, "V", "One" + Blanks(10) + Blanks(3) + " 1" + Blanks(4) + "V"},
      {"Zero", 0, "", "Zero" + Blanks(9) + Blanks(4) + " 0" + Blanks(3)},
      // Widths count characters: two-byte letters pad like any other.
      // clang-format off
      {"T\xC3\xA9mp", -5.5, "\xC2\xB0" "C", "T\xC3\xA9mp" + Blanks(12) + "-5.5" + Blanks(2) + "\xC2\xB0" "C"},
      // clang-format on
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(EchoChannelLine(c.description, c.v, c.units), c.expected) << c.description << " " << c.v;
  }
  EXPECT_EQ(EchoChannelLine("Battery Volt", 12.3456, "V").size(), 23u);
  EXPECT_EQ(EchoChannelLine(desc21, 123.456, "mA").size(), 31u);
}

TEST(EchoRawLine, ShowsTheRawCount) {
  EXPECT_EQ(EchoRawLine("Battery Volt", 258), "Battery Volt " + Blanks(1) + "258" + Blanks(5) + "Raw");
  EXPECT_EQ(EchoRawLine("T", 65535), "T" + Blanks(12) + " 65535" + Blanks(3) + "Raw");
  EXPECT_EQ(EchoRawLine("T", 0), "T" + Blanks(12) + " 0" + Blanks(7) + "Raw");
}

CoeffRecord Row(const char* description, double a, double b, const char* units) {
  CoeffRecord r;
  r.Description = description;
  r.CoefA = a;
  r.CoefB = b;
  r.Units = units;
  return r;
}

// Rows i-1 give description and units; the value comes from the channel id's row.
SharedState StateWithRecord(ByteString record, std::vector<std::int16_t> ids) {
  SharedState st;
  st.loaded.gDataLoaded = true;
  st.loaded.gLoadedKind = DataKind::Wod;
  st.loaded.gNumChannels = static_cast<std::int16_t>(ids.size());
  for (std::size_t p = 0; p < ids.size(); ++p) st.loaded.gChannelIds[p + 1] = ids[p];
  const std::size_t len = record.size();
  st.loaded.gRecords = RecordStore::FixedLength(std::move(record), len);
  return st;
}

// The panel's lines as it shows them: each of EchoChannelValues as EchoLineText writes it.
std::vector<std::string> PanelLines(const SharedState& st, bool raw) {
  std::vector<std::string> lines;
  for (const EchoChannelValue& line : EchoChannelValues(st)) lines.push_back(EchoLineText(line, raw));
  return lines;
}

TEST(EchoPanelLines, ConvertsEachPositionWithItsIdButLabelsByPosition) {
  SharedState st = StateWithRecord({2, 1, 10, 0}, {5, 0});
  st.calibration.gCoeff[0] = Row("Battery", 1, 0.5, "V");
  st.calibration.gCoeff[1] = Row("Temp", 0, 0, "C");
  st.calibration.gCoeff[5] = Row("Unused", 1, 0.5, "X");
  const auto lines = PanelLines(st, false);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], EchoChannelLine("Battery", 130, "V"));  // id 5: 1 + 0.5 * 258
  EXPECT_EQ(lines[1], EchoChannelLine("Temp", 6, "C"));       // id 0: 1 + 0.5 * 10
  const auto raw = PanelLines(st, true);
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_EQ(raw[0], EchoRawLine("Battery", 258));
  EXPECT_EQ(raw[1], EchoRawLine("Temp", 10));
}

TEST(EchoPanelLines, StopsAtTheLastLabelAndNeverReadsOutsideTheRecord) {
  // 100 channels but a 4-byte record: the positions the record lacks read as 0.
  SharedState st = StateWithRecord({1, 0, 2, 0}, std::vector<std::int16_t>(100, 1));
  st.calibration.gCoeff[1] = Row("", 7, 1, "");
  for (int r = 0; r <= 68; ++r)
    st.calibration.gCoeff[static_cast<std::size_t>(r)].Description = "D" + std::to_string(r);
  const auto lines = PanelLines(st, false);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kEchoLines));
  EXPECT_EQ(lines[0], EchoChannelLine("D0", 8, ""));
  EXPECT_EQ(lines[1], EchoChannelLine("D1", 9, ""));
  EXPECT_EQ(lines[68], EchoChannelLine("D68", 7, ""));
  // Dual-range id 28 at the last position wants bytes beyond the record.
  st.loaded.gChannelIds[2] = 28;
  EXPECT_EQ(PanelLines(st, false)[1], EchoChannelLine("D1", 0, ""));
  // A record index outside the store gives zeros, not a crash.
  st.cursor.gCurrentRecord = 5;
  EXPECT_EQ(PanelLines(st, true)[0], EchoRawLine("D0", 0));
  st.loaded.gNumChannels = 0;
  EXPECT_TRUE(PanelLines(st, false).empty());
}

}  // namespace
}  // namespace pindaro
