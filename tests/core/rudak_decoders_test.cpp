#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "coeff_rows.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_limits.h"

namespace pindaro {
namespace {

using Rows = std::map<int, std::string>;

SharedState LoadedState() {
  SharedState s;
  s.loaded.gDataLoaded = true;
  return s;
}

// Gives every row of both tables a value that names its own channel: 1000 + c
// from the quadratic rows, 2000 + c from the quintic ones, each from the term
// only its polynomial uses.
SharedState ChannelNamingTables() {
  SharedState s = LoadedState();
  for (int c = 0; c < Calibration::kRudakARows; ++c) {
    auto& r = s.calibration.gRudakACoeff[static_cast<std::size_t>(c)];
    (c <= 46 ? r.CoefC : r.CoefF) = (c <= 46 ? 1000 : 2000) + c;
    r.Loaded = true;
  }
  for (int c = 0; c < Calibration::kRudakBRows; ++c) {
    auto& r = s.calibration.gRudakBCoeff[static_cast<std::size_t>(c)];
    (c <= 25 ? r.CoefC : r.CoefF) = (c <= 25 ? 1000 : 2000) + c;
    r.Loaded = true;
  }
  return s;
}

// A row as a calibration file gives it: its coefficients a..f, marked loaded.
void Calibrate(RudakCoeffRecord& row, const testing::Coefs& c) {
  testing::Set(row, c);
  row.Loaded = true;
}

ByteString Frame(const std::vector<std::array<std::uint8_t, 3>>& triplets) {
  ByteString b = {3, 0xF0, 0, 0, 0, 0};
  for (const auto& t : triplets) b.insert(b.end(), t.begin(), t.end());
  return b;
}

TEST(RudakRows, EachChannelHasOneRowOrNone) {
  using P = RudakPanel;
  struct Case {
    RudakUnit unit;
    int channel;
    std::optional<RudakRow> row;
  };
  const Case cases[] = {
      // clang-format off
      {RudakUnit::A, 0, RudakRow{P::A, 0}},         {RudakUnit::A, 23, RudakRow{P::A, 23}},
      {RudakUnit::A, 46, RudakRow{P::A, 46}},       {RudakUnit::A, 47, RudakRow{P::ACanLan, 0}},
      {RudakUnit::A, 62, RudakRow{P::ACanLan, 15}}, {RudakUnit::A, 63, std::nullopt},
      {RudakUnit::A, 99, std::nullopt},             {RudakUnit::A, 255, std::nullopt},
      {RudakUnit::B, 0, RudakRow{P::B, 0}},         {RudakUnit::B, 25, RudakRow{P::B, 25}},
      {RudakUnit::B, 26, RudakRow{P::BCanLan, 0}},  {RudakUnit::B, 41, RudakRow{P::BCanLan, 15}},
      {RudakUnit::B, 42, std::nullopt},             {RudakUnit::B, 46, std::nullopt},
      {RudakUnit::B, 99, std::nullopt},             {RudakUnit::B, -1, std::nullopt},
      // clang-format on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RudakRowOf(c.unit, c.channel), c.row) << RudakUnitLetter(c.unit) << " channel " << c.channel;
  }
}

TEST(RudakRows, PanelsAreCreatedFromTheirTableRowsWithNoValues) {
  SharedState s;
  s.calibration.gRudakACoeff[47] = {"47", "CAN current", 0, 0, 0, 0, 0, 0, "mA", true};
  s.calibration.gRudakACoeff[46] = {"46", "Last of A", 0, 0, 0, 0, 0, 0, "V", true};
  s.calibration.gRudakBCoeff[26] = {"26", "LAN volts", 0, 0, 0, 0, 0, 0, "V", true};
  // Texts in a row no file gave are not shown.
  s.calibration.gRudakBCoeff[41] = {"41", "stale", 0, 0, 0, 0, 0, 0, "mA", false};
  struct Case {
    RudakPanel panel;
    std::size_t rows;
    std::size_t row;
    RudakRowText text;
  };
  const Case cases[] = {
      {RudakPanel::A, 47, 46, {"46", "Last of A", "--", "V"}},
      {RudakPanel::A, 47, 0, {"0", "", "--", "raw"}},
      {RudakPanel::ACanLan, 16, 0, {"47", "CAN current", "--", "mA"}},
      {RudakPanel::ACanLan, 16, 15, {"62", "", "--", "raw"}},
      {RudakPanel::B, 26, 25, {"25", "", "--", "raw"}},
      {RudakPanel::BCanLan, 16, 0, {"26", "LAN volts", "--", "V"}},
      {RudakPanel::BCanLan, 16, 15, {"41", "", "--", "raw"}},
  };
  for (const Case& c : cases) {
    const std::vector<RudakRowText> rows = NewRudakPanelRows(s.calibration, c.panel);
    ASSERT_EQ(rows.size(), c.rows) << RudakPanelOf(c.panel).name;
    EXPECT_EQ(rows[c.row].number, c.text.number) << RudakPanelOf(c.panel).name << " row " << c.row;
    EXPECT_EQ(rows[c.row].description, c.text.description);
    EXPECT_EQ(rows[c.row].data, c.text.data);
    EXPECT_EQ(rows[c.row].units, c.text.units);
  }
}

TEST(RudakDecoders, EveryChannelOfTheUnitFillsItsOwnRowAndNoOther) {
  const SharedState s = ChannelNamingTables();
  std::vector<std::array<std::uint8_t, 3>> all;
  for (int c = 0; c <= 255; ++c) all.push_back({static_cast<std::uint8_t>(c), 0, 0});
  const ByteString frame = Frame(all);

  struct Case {
    RudakUnit unit;
    RudakPanel panel;
    int rows;
    int valueOfRow0;
  };
  const Case cases[] = {
      {RudakUnit::A, RudakPanel::A, 47, 1000},
      {RudakUnit::A, RudakPanel::ACanLan, 16, 2047},
      {RudakUnit::B, RudakPanel::B, 26, 1000},
      {RudakUnit::B, RudakPanel::BCanLan, 16, 2026},
  };
  const RudakDecode a = DecodeRudakFrame(s, RudakUnit::A, frame);
  const RudakDecode b = DecodeRudakFrame(s, RudakUnit::B, frame);
  for (const Case& c : cases) {
    const RudakDecode& own = c.unit == RudakUnit::A ? a : b;
    const RudakDecode& other = c.unit == RudakUnit::A ? b : a;
    Rows expected;
    for (int k = 0; k < c.rows; ++k) expected[k] = std::to_string(c.valueOfRow0 + k);
    EXPECT_EQ(own.Of(c.panel), expected) << RudakPanelOf(c.panel).name;
    EXPECT_TRUE(other.Of(c.panel).empty()) << RudakPanelOf(c.panel).name;
  }
}

TEST(RudakDecoders, TripletsAreChannelHighLowConvertedAndShownInPlainForm) {
  SharedState s = LoadedState();
  Calibrate(s.calibration.gRudakACoeff[5], {0, 0.5, 0, 0, 0, 0});
  Calibrate(s.calibration.gRudakACoeff[6], {0, 1, 0, 0, 0, 0});
  Calibrate(s.calibration.gRudakACoeff[7], {0, 0, 1.23456, 0, 0, 0});
  Calibrate(s.calibration.gRudakACoeff[8], {0, 0.001, 0, 0, 0, 0});
  Calibrate(s.calibration.gRudakBCoeff[30], {0, 0, 0, 0, 2, 0});  // quintic: x term
  struct Case {
    RudakUnit unit;
    std::array<std::uint8_t, 3> triplet;
    RudakPanel panel;
    Rows expected;
  };
  const Case cases[] = {
      {RudakUnit::A, {5, 0x00, 0x0A}, RudakPanel::A, {{5, "5"}}},
      {RudakUnit::A, {6, 0x01, 0x05}, RudakPanel::A, {{6, "261"}}},
      {RudakUnit::A, {6, 0xFF, 0xFE}, RudakPanel::A, {{6, "-2"}}},
      {RudakUnit::A, {7, 0x12, 0x34}, RudakPanel::A, {{7, "1.235"}}},
      {RudakUnit::A, {8, 0x01, 0xF4}, RudakPanel::A, {{8, "0.5"}}},
      {RudakUnit::A, {9, 0x7F, 0xFF}, RudakPanel::A, {{9, "32767"}}},  // no row given: the raw count
      {RudakUnit::B, {30, 0x00, 0x03}, RudakPanel::BCanLan, {{4, "6"}}},
  };
  for (const Case& c : cases) {
    const RudakDecode d = DecodeRudakFrame(s, c.unit, Frame({c.triplet}));
    EXPECT_TRUE(d.ran);
    EXPECT_EQ(d.Of(c.panel), c.expected) << "channel " << int{c.triplet[0]};
  }
}

// Whether a row was given decides between the signed raw count and the
// polynomial, whatever the coefficients hold.
TEST(RudakDecoders, RowsNoFileGaveShowRawCountsAndGivenRowsConvert) {
  SharedState s = LoadedState();
  Calibrate(s.calibration.gRudakACoeff[10], {0, 0, 0, 0, 0, 0});
  Calibrate(s.calibration.gRudakACoeff[11], {2, 0, 0, 0, 0, 0});   // 2x^2
  Calibrate(s.calibration.gRudakACoeff[50], {1, 0, 0, 0, 0, 0});   // x^5
  Calibrate(s.calibration.gRudakBCoeff[3], {0, 0, 0, 0, 0, 0.5});  // quadratic: F unused
  Calibrate(s.calibration.gRudakBCoeff[27], {0, 0, 0, 1, 0, -1});  // x^2 - 1
  // Coefficients in a row no file gave are not used.
  s.calibration.gRudakACoeff[12].CoefC = 5;
  struct Case {
    RudakUnit unit;
    std::array<std::uint8_t, 3> triplet;
    std::string shown;
  };
  const Case cases[] = {
      // Not given: high*256+low as a signed 16-bit count.
      {RudakUnit::A, {0, 0x01, 0x05}, "261"},
      {RudakUnit::A, {12, 0x80, 0x00}, "-32768"},
      {RudakUnit::A, {62, 0xFF, 0xFE}, "-2"},
      {RudakUnit::B, {0, 0x00, 0x00}, "0"},
      {RudakUnit::B, {41, 0x7F, 0xFF}, "32767"},
      // Given: converted, a row of zeros to 0.
      {RudakUnit::A, {10, 0x12, 0x34}, "0"},
      {RudakUnit::A, {11, 0xFF, 0xFD}, "18"},
      {RudakUnit::A, {50, 0x00, 0x03}, "243"},
      {RudakUnit::B, {3, 0x00, 0x07}, "0"},
      {RudakUnit::B, {27, 0xFF, 0xFC}, "15"},
  };
  for (const Case& c : cases) {
    const int channel = c.triplet[0];
    const RudakRow row = *RudakRowOf(c.unit, channel);
    const RudakDecode d = DecodeRudakFrame(s, c.unit, Frame({c.triplet}));
    EXPECT_EQ(d.Of(row.panel), (Rows{{row.row, c.shown}})) << RudakUnitLetter(c.unit) << channel;
  }
}

// The value of a calibrated row: the count read as signed, CoefA the highest
// power, three decimals in single precision.
TEST(RudakValueOf, SignedRawCountAndCoefficientOrder) {
  struct Case {
    int channel;
    testing::Coefs c;
    int low, high;
    float expected;
  };
  const Case cases[] = {
      {5, {0, 1, 0, 0, 0, 0}, 254, 255, -2},         {5, {0, 1, 0, 0, 0, 0}, 5, 1, 261},
      {5, {0, 1, 0, 0, 0, 0}, 0, 128, -32768},       {5, {0, 1, 0, 0, 0, 0}, 255, 127, 32767},
      {5, {0, 0.5, 0, 0, 0, 0}, 10, 0, 5},           {5, {1, 0, 0, 0, 0, 0}, 3, 0, 9},  // CoefA is the square term
      {5, {0, 0, 1.23456, 0, 0, 0}, 0, 0, 1.235f},                                      // three decimals
      {5, {0, 0, -1.2345, 0, 0, 0}, 0, 0, -1.235f},  {5, {0, 0, 0, 9, 9, 9}, 2, 0, 0},  // quadratic ignores d..f
      {0x30, {1, 0, 0, 0, 0, 0}, 2, 0, 32},  // quintic: CoefA is the fifth power
      {0x30, {0, 0, 0, 0, 1, 0.5}, 254, 255, -1.5f}, {0x30, {0, 1, 0, 0, 0, 0}, 16, 0, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channel << " " << c.low << "," << c.high);
    Calibration calibration;
    Calibrate(calibration.gRudakACoeff[static_cast<std::size_t>(c.channel)], c.c);
    const RudakChannelValue v = RudakValueOf(calibration, RudakUnit::A, c.channel, static_cast<std::uint8_t>(c.low),
                                             static_cast<std::uint8_t>(c.high));
    EXPECT_FLOAT_EQ(static_cast<float>(v.value), c.expected);
  }
}

TEST(RudakDecoders, ChannelsWithoutARowAreSkipped) {
  const SharedState s = ChannelNamingTables();
  struct Case {
    RudakUnit unit;
    std::vector<std::array<std::uint8_t, 3>> triplets;
  };
  const Case cases[] = {
      {RudakUnit::A, {{63, 1, 2}, {99, 1, 2}, {200, 1, 2}, {255, 255, 255}}},
      {RudakUnit::B, {{42, 1, 2}, {46, 1, 2}, {62, 1, 2}, {99, 1, 2}, {255, 0, 0}}},
  };
  for (const Case& c : cases) {
    const RudakDecode d = DecodeRudakFrame(s, c.unit, Frame(c.triplets));
    EXPECT_TRUE(d.ran);
    for (RudakPanel p : kRudakPanels) EXPECT_TRUE(d.Of(p).empty()) << RudakPanelOf(p).name;
  }
}

TEST(RudakDecoders, OnlyWholeTripletsAfterTheHeadAreRead) {
  const SharedState s = ChannelNamingTables();
  // Bytes beyond each view hold a triplet that must never be seen.
  const ByteString bytes = Frame({{5, 0, 0}, {6, 0, 0}, {7, 0, 0}});
  struct Case {
    std::size_t length;
    Rows expected;
  };
  const Case cases[] = {
      // clang-format off
      {0, {}}, {5, {}}, {6, {}}, {7, {}}, {8, {}}, {9, {{5, "1005"}}}, {10, {{5, "1005"}}}, {11, {{5, "1005"}}},
      {12, {{5, "1005"}, {6, "1006"}}}, {14, {{5, "1005"}, {6, "1006"}}},
      // clang-format on
  };
  for (const Case& c : cases) {
    const RudakDecode d = DecodeRudakFrame(s, RudakUnit::A, ByteView(bytes).first(c.length));
    EXPECT_TRUE(d.ran) << c.length << " bytes";
    EXPECT_EQ(d.Of(RudakPanel::A), c.expected) << c.length << " bytes";
  }
}

TEST(RudakDecoders, AChannelTwiceShowsItsLastValue) {
  SharedState s = LoadedState();
  Calibrate(s.calibration.gRudakACoeff[3], {0, 10, 0, 0, 0, 0});
  const RudakDecode d = DecodeRudakFrame(s, RudakUnit::A, Frame({{3, 0, 1}, {4, 0, 9}, {3, 0, 2}, {4, 0, 7}}));
  EXPECT_EQ(d.Of(RudakPanel::A), (Rows{{3, "20"}, {4, "7"}}));
}

TEST(RudakDecoders, NothingHappensBeforeAnyDataIsLoaded) {
  SharedState s = ChannelNamingTables();
  s.loaded.gDataLoaded = false;
  for (RudakUnit unit : {RudakUnit::A, RudakUnit::B}) {
    const RudakDecode d = DecodeRudakFrame(s, unit, Frame({{0, 0, 0}, {30, 0, 0}}));
    EXPECT_FALSE(d.ran);
    for (RudakPanel p : kRudakPanels) EXPECT_TRUE(d.Of(p).empty());
  }
}

// Each frame gives the rows it holds and no other; that a panel keeps what a
// later frame lacks is the panel's own doing (gui rudak_panels_test).
TEST(RudakDecoders, TheFrameOnShowGivesTheRowsItHolds) {
  SharedState s = ChannelNamingTables();
  s.loaded.gRecords.Append(Frame({{3, 0, 0}, {47, 0, 0}}));
  s.loaded.gRecords.Append(Frame({{4, 0, 0}}));
  struct Case {
    std::int32_t index;
    Rows a, canLan;
  };
  const Case cases[] = {
      {0, {{3, "1003"}}, {{0, "2047"}}},
      {1, {{4, "1004"}}, {}},
      {2, {}, {}},  // no frame at the index: nothing to decode
  };
  for (const Case& c : cases) {
    const RudakDecode d = DecodeRudakFrame(s, RudakUnit::A, FrameAt(s.loaded, c.index));
    EXPECT_TRUE(d.ran) << c.index;
    EXPECT_EQ(d.Of(RudakPanel::A), c.a) << c.index;
    EXPECT_EQ(d.Of(RudakPanel::ACanLan), c.canLan) << c.index;
  }
  EXPECT_EQ(DecodeRudakFrame(s, RudakUnit::B, FrameAt(s.loaded, 0)).Of(RudakPanel::B), (Rows{{3, "1003"}}));
}

// A unit's panels show the last frame of that unit up to the frame on show,
// however the frame on show moves, and the frames of a new load only.
TEST(LastUnitFrame, TheUnitsLastFrameUpToTheIndexAsItMoves) {
  SharedState s = LoadedState();
  s.loaded.ReplaceRecords(DataKind::Tlm, {}, {}, "pass.kiss");
  for (const char* source : {"OTHER", "RUDAKA", "RUDAKB", "RUDAKB", "OTHER", "RUDAKA", "RUDAKB"})
    s.loaded.AppendFrame(Frame({}), source);
  LastUnitFrame last;
  using O = std::optional<std::int64_t>;
  const struct {
    RudakUnit unit;
    std::int64_t index;
    O found;
  } steps[] = {
      {RudakUnit::A, 0, std::nullopt}, {RudakUnit::A, 4, 1}, {RudakUnit::A, 5, 5},  {RudakUnit::A, 6, 5},
      {RudakUnit::A, 4, 1},            {RudakUnit::A, 0, std::nullopt},             {RudakUnit::A, 6, 5},
      {RudakUnit::B, 1, std::nullopt}, {RudakUnit::B, 6, 6}, {RudakUnit::B, 5, 3},  {RudakUnit::B, 2, 2},
      {RudakUnit::B, 1, std::nullopt}, {RudakUnit::B, 3, 3}, {RudakUnit::B, 7, std::nullopt},
      {RudakUnit::A, -1, std::nullopt},
  };
  for (const auto& step : steps)
    EXPECT_EQ(last.Find(s.loaded, step.unit, step.index), step.found)
        << RudakUnitLetter(step.unit) << " up to " << step.index;
  // A pass grows: the frames it brings are looked at.
  s.loaded.AppendFrame(Frame({}), "RUDAKB");
  EXPECT_EQ(last.Find(s.loaded, RudakUnit::B, 7), O{7});
  // Another load of as many frames is read anew.
  s.loaded.ReplaceRecords(DataKind::Tlm, {}, {}, "other.kiss");
  for (int k = 0; k < 8; ++k) s.loaded.AppendFrame(Frame({}), "RUDAKA");
  EXPECT_EQ(last.Find(s.loaded, RudakUnit::B, 7), std::nullopt);
  EXPECT_EQ(last.Find(s.loaded, RudakUnit::A, 7), O{7});
}

// The state line's count of the newest values at red and at yellow: both
// units, each against its own limits.
TEST(NewestRudakValues, BothUnitsAreJudgedEachByItsOwnLimits) {
  SharedState s;
  NewestRudakValues newest;
  newest.Take(s.calibration, "RUDAKA", Frame({{5, 0, 10}, {6, 0, 1}}));
  newest.Take(s.calibration, "RUDAKB", Frame({{5, 0, 30}, {41, 0, 7}}));
  newest.Take(s.calibration, "OTHER", Frame({{6, 0, 99}}));
  LimitsTable limits;
  limits.Set(LimitSource::A, 5, ChannelLimits{.redHigh = 20});    // A05 10: ok (B05 30 would be red)
  limits.Set(LimitSource::A, 6, ChannelLimits{.yellowHigh = 0});  // A06 1: yellow
  limits.Set(LimitSource::B, 5, ChannelLimits{.redHigh = 40});    // B05 30: ok
  limits.Set(LimitSource::B, 41, ChannelLimits{.yellowLow = 8});  // B41 7: yellow
  EXPECT_EQ(newest.Count(limits), (NewestRudakValues::LevelCounts{.red = 0, .yellow = 2}));
  newest.Take(s.calibration, "RUDAKB", Frame({{5, 0, 50}}));
  EXPECT_EQ(newest.Count(limits), (NewestRudakValues::LevelCounts{.red = 1, .yellow = 2}));
}

}  // namespace
}  // namespace pindaro
