// The gauges' rules without a window: the meter's span and zones, the channel
// keys the settings keep, and what a board shows as records and frames go by.
#include <gtest/gtest.h>

#include "gauge/gauge_board.h"
#include "gauge/gauge_meter.h"

namespace pindaro {
namespace {

// One case for GaugeMeterRange: the optional limits, the lowest and highest data value (absent
// when there is no data), and the expected span.
struct RangeCase {
  const char* name;
  std::optional<ChannelLimits> limits;
  std::optional<double> lo, hi;
  MeterRange range;
};

// Limits set the span and get a tenth of it as room: 0 to 100 gives -10 to 110. With limits on one
// side only, data beyond that limit is left out. For yellowHigh 40 and redHigh 50 with data 10 to
// 20, the span 10 to 50 gets 4 of room, giving 6 to 54. For yellowLow 10 with data 5 to 30, the
// limit is the low end: 10 to 30 gets 2, giving 8 to 32. Data alone is not widened unless it is
// flat.
TEST(GaugeMeter, RangeFromLimitsWithRoomElseFromTheData) {
  const RangeCase cases[] = {
      {"limits on both sides, data inside",
       ChannelLimits{.redLow = 0, .yellowLow = 10, .yellowHigh = 90, .redHigh = 100},
       20,
       30,
       {-10, 110}},
      {"limits are the span even when the data runs past",
       ChannelLimits{.redLow = 0, .redHigh = 100},
       -500,
       500,
       {-10, 110}},
      {"a high limit alone: the data gives the low end",
       ChannelLimits{.yellowHigh = 40, .redHigh = 50},
       10,
       20,
       {6, 54}},
      {"a low limit alone: the data gives the high end", ChannelLimits{.redLow = -40}, -30, 0, {-44, 4}},
      {"a yellow-low limit alone, the data below it", ChannelLimits{.yellowLow = 10}, 5, 30, {8, 32}},
      {"negative limits", ChannelLimits{.redLow = -60, .yellowHigh = -20}, std::nullopt, std::nullopt, {-64, -16}},
      {"one limit and no data", ChannelLimits{.yellowHigh = 5}, std::nullopt, std::nullopt, {4, 6}},
      {"no limits: the data edge to edge", std::nullopt, -32.5, -28, {-32.5, -28}},
      {"no limits, a constant channel", std::nullopt, -30, -30, {-33, -27}},
      {"no limits, a constant 0", std::nullopt, 0, 0, {-1, 1}},
      {"no limits, no data", std::nullopt, std::nullopt, std::nullopt, {0, 1}},
  };
  for (const RangeCase& c : cases) {
    const MeterRange r = GaugeMeterRange(c.limits ? &*c.limits : nullptr, c.lo, c.hi);
    EXPECT_DOUBLE_EQ(r.lo, c.range.lo) << c.name;
    EXPECT_DOUBLE_EQ(r.hi, c.range.hi) << c.name;
  }
}

TEST(GaugeMeter, ZonesLieBeyondEachLimitAndStayOnTheMeter) {
  const MeterRange range{-10, 110};
  // Red zones (true) run from the meter edge to a red limit. Yellow zones run on to the yellow
  // limit, or from the edge when no red limit lies on that side.
  EXPECT_EQ(GaugeMeterZones(ChannelLimits{.redLow = 0, .yellowLow = 10, .yellowHigh = 90, .redHigh = 100}, range),
            (std::vector<MeterZone>{{-10, 0, true}, {0, 10, false}, {90, 100, false}, {100, 110, true}}));
  EXPECT_EQ(GaugeMeterZones(ChannelLimits{.yellowLow = 10, .redHigh = 100}, range),
            (std::vector<MeterZone>{{-10, 10, false}, {100, 110, true}}));
  EXPECT_EQ(GaugeMeterZones(ChannelLimits{.yellowLow = 10}, range), (std::vector<MeterZone>{{-10, 10, false}}));
  // A limit off the meter leaves no zone, or a clipped one.
  EXPECT_EQ(GaugeMeterZones(ChannelLimits{.redLow = -50, .yellowLow = 0}, range),
            (std::vector<MeterZone>{{-10, 0, false}}));
  // MeterFraction places a value between lo and hi and clamps it to 0 and 1.
  EXPECT_DOUBLE_EQ(MeterFraction(range, 50), 0.5);
  EXPECT_DOUBLE_EQ(MeterFraction(range, 1e9), 1);
  EXPECT_DOUBLE_EQ(MeterFraction(range, -1e9), 0);
}

TEST(GaugeAge, SecondsThenMinutesThenHoursElseFrames) {
  const struct {
    std::optional<std::int64_t> seconds;
    std::int64_t frames;
    const char* text;
  } cases[] = {
      {0, 1, "0 s old"},          {59, 1, "59 s old"},      {60, 1, "1 min old"}, {3599, 9, "59 min old"},
      {3600, 9, "1 h old"},       {86400, 9, "24 h old"},   {std::nullopt, 1, "1 frame old"},
      {std::nullopt, 3, "3 frames old"}, {-5, 2, "2 frames old"},
  };
  // Minutes and hours are truncated (3599 s is 59 min) and there is no unit above hours. Missing
  // or negative seconds fall back to the frame count, with "frame" singular for 1.
  for (const auto& c : cases) EXPECT_EQ(GaugeAgeText(c.seconds, c.frames), c.text) << c.text;
}

// A gauge is headed with its channel's number before its description; a WOD
// id in hex as the files show it and in decimal as limits.csv takes it.
TEST(GaugeChannels, TitlesAndChoicesNameTheChannelInBothForms) {
  Calibration calibration;
  calibration.gCoeff[28].Description = "Battery Temp";
  calibration.gCoeff[28].Units = "C";
  // With 40 rows loaded, row 28 lies within the table. Its title shows the id as 1C and as 28.
  calibration.gCoeffCount = 40;
  calibration.gRudakACoeff[5].Description = "Bus voltage";
  calibration.gRudakACoeff[5].Loaded = true;
  EXPECT_EQ(GaugeChannelLabels(calibration, {LimitSource::Wod, 28}).title, "WOD 1C (28)  Battery Temp");
  EXPECT_EQ(GaugeChoiceText(calibration, {LimitSource::Wod, 28}), "WOD 1C (28)  Battery Temp");
  EXPECT_EQ(GaugeChannelLabels(calibration, {LimitSource::A, 5}).title, "A05  Bus voltage");
  // Row B7 is left at its default, and its title is the channel alone.
  EXPECT_EQ(GaugeChannelLabels(calibration, {LimitSource::B, 7}).title, "B07");
}

TEST(GaugeChannels, KeysAreReadBackAndNothingElse) {
  for (const GaugeChannel c :
       {GaugeChannel{LimitSource::Wod, 28}, GaugeChannel{LimitSource::A, 62}, GaugeChannel{LimitSource::B, 0}})
    EXPECT_EQ(ParseGaugeChannelKey(GaugeChannelKey(c)), c);
  EXPECT_EQ(GaugeChannelKey({LimitSource::Wod, 28}), "WOD:28");
  // Each is refused: a channel past the unit's table or past 100 for WOD, an unknown or lowercase
  // source, an empty or non-numeric channel, a missing colon, and a negative channel.
  for (const char* bad : {"A:63", "B:42", "WOD:101", "C:1", "A:", "A:5x", "A5", "a:5", "A:-1"})
    EXPECT_FALSE(ParseGaugeChannelKey(bad)) << bad;
}

// A capture of RUDAKA and RUDAKB frames; row r of each table converts to the
// raw count.
struct Capture {
  SharedState state;
  std::vector<ByteString> payloads;
  std::vector<std::string> sources;

  // Every row of both tables has CoefB 1, so each gauge value equals its raw count.
  Capture() {
    RudakCoeffRecord itself;
    itself.Description = "channel";
    itself.CoefB = 1;
    itself.Units = "V";
    itself.Loaded = true;
    state.calibration.gRudakACoeff.fill(itself);
    state.calibration.gRudakBCoeff.fill(itself);
  }
  void Add(const std::string& source, std::int32_t seconds, std::vector<std::array<std::uint8_t, 3>> triplets) {
    ByteString p = {0x03, 0xF0};
    // Seconds are written low byte first after 03 F0, the layout SamplesOfFrame reads.
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(seconds) >> (8 * i)));
    for (const auto& t : triplets) p.insert(p.end(), t.begin(), t.end());
    payloads.push_back(p);
    sources.push_back(source);
  }
  void Load() {
    state.loaded.ReplaceRecords(DataKind::Tlm, {}, {}, "pass.kiss");
    for (std::size_t k = 0; k < payloads.size(); ++k) state.loaded.AppendFrame(payloads[k], sources[k]);
  }
};

TEST(GaugeBoard, RudakValuesFollowTheFramesAndAgeByTheirUnit) {
  Capture c;
  c.Add("RUDAKA", 1000, {{5, 0, 10}, {6, 0, 1}});
  c.Add("RUDAKB", 1010, {{5, 0, 77}});
  c.Add("RUDAKA", 1020, {{5, 0, 30}, {5, 0, 20}});  // the last triplet counts
  c.Add("OTHER", 1030, {{5, 0, 99}});
  c.Load();
  c.state.calibration.gLimits.Set(LimitSource::A, 5, ChannelLimits{.yellowHigh = 15});
  GaugeBoard board;
  board.SetChannels({{LimitSource::A, 5}, {LimitSource::A, 6}, {LimitSource::B, 5}, {LimitSource::Wod, 3}}, c.state);
  const auto& g = board.gauges();
  // Channel WOD 3 has no data because the load is telemetry.
  EXPECT_TRUE(g[0].inData && !g[3].inData);
  EXPECT_EQ(g[0].dataLo, 10);
  // The data span ignores the 30 in frame 2, because only that frame's last triplet (20) counts.
  EXPECT_EQ(g[0].dataHi, 20);
  EXPECT_FALSE(g[0].value);

  board.Show(c.state, 0);
  EXPECT_EQ(g[0].value, 10);
  EXPECT_EQ(g[0].level, LimitLevel::Ok);
  EXPECT_FALSE(g[2].value);

  // Trend 10, 20 has one entry per unit-A frame carrying A5; frames 1 and 3 add nothing.
  // YellowHigh follows because 20 exceeds the limit of 15.
  board.Show(c.state, 3);  // frames 1 to 3 taken in turn
  EXPECT_EQ(g[0].value, 20);
  EXPECT_EQ(g[0].level, LimitLevel::YellowHigh);
  EXPECT_EQ(g[0].trend, (std::vector<double>{10, 20}));
  EXPECT_EQ(g[0].seenLo, 10);
  EXPECT_EQ(g[0].seenHi, 20);
  EXPECT_FALSE(g[0].old);
  // A6 was not in unit A's newest frame; B5 was in unit B's, whatever came after.
  EXPECT_TRUE(g[1].old);
  // A6 comes from frame 0 at 1000 s and unit A's newest frame 2 is at 1020 s, so it is 20 s old.
  EXPECT_EQ(g[1].age, "20 s old");
  EXPECT_EQ(g[2].value, 77);
  EXPECT_FALSE(g[2].old);
  // Data below the limit and the limit itself give 10 to 15; a tenth of that span, 0.5, on each
  // side gives 9.5 to 15.5.
  EXPECT_EQ(g[0].range, (MeterRange{9.5, 15.5}));  // the data below the limit, the limit, and room

  // Stepping back starts over from the frames up to the target.
  board.Show(c.state, 0);
  EXPECT_EQ(g[0].value, 10);
  EXPECT_FALSE(g[2].value);
  EXPECT_FALSE(g[1].old);
  // One frame back as well as many.
  board.Show(c.state, 2);
  EXPECT_EQ(g[0].value, 20);
  board.Show(c.state, 1);
  EXPECT_EQ(g[0].value, 10);
  EXPECT_EQ(g[2].value, 77);

  // Nothing on show (a new load before its first move): no value at all.
  board.Show(c.state, -1);
  for (const GaugeState& each : g) EXPECT_FALSE(each.value || each.old || !each.trend.empty());
}

TEST(GaugeBoard, LiveFramesGrowTheSpanAndAgeWithoutTimesCountsFrames) {
  Capture c;
  c.Add("RUDAKA", 1000, {{5, 0, 10}, {6, 0, 1}});
  c.Load();
  GaugeBoard board;
  board.SetChannels({{LimitSource::A, 5}, {LimitSource::A, 6}}, c.state);
  board.Show(c.state, 0);
  ByteString shortFrame = {0x03, 0xF0};  // no time
  for (int k = 0; k < 3; ++k) {
    ByteString p = shortFrame;
    if (k == 2) p = {0x03, 0xF0, 0, 0, 0, 0, 5, 0xFF, 0xFE};  // -2
    c.state.loaded.AppendFrame(p, "RUDAKA");
  }
  // The span grows only through Appended, called after the frames are in the store.
  board.Appended(c.state);
  EXPECT_EQ(board.gauges()[0].dataLo, -2);
  board.Show(c.state, 3);
  EXPECT_EQ(board.gauges()[0].value, -2);
  // Frame 3 has no time, so A6's age counts frames 1 to 3 after frame 0.
  EXPECT_EQ(board.gauges()[1].age, "3 frames old");
}

TEST(GaugeBoard, WodValuesTrendAndSpanByChannelId) {
  SharedState s;
  for (int r = 0; r < 10; ++r) s.calibration.gCoeff[static_cast<std::size_t>(r)] = CoeffRecord{};
  s.calibration.gCoeff[7].Description = "Bus";
  s.calibration.gCoeff[7].CoefB = 0.5;
  s.calibration.gCoeffCount = 10;
  ByteString bytes;
  for (int k = 0; k < 100; ++k) {
    bytes.push_back(static_cast<std::uint8_t>(k));  // position 1: id 2
    bytes.push_back(0);
    bytes.push_back(static_cast<std::uint8_t>(200 - k));  // position 2: id 7
    bytes.push_back(0);
    // Position 3 reads 7, which would give 3.5; dataLo 50.5 shows the gauge for id 7 reads
    // position 2 only.
    bytes.push_back(7);  // position 3: id 7 again, which its id does not name
    bytes.push_back(0);
  }
  s.loaded.gRecords = RecordStore::FixedLength(std::move(bytes), 6);
  s.loaded.gNumChannels = 3;
  s.loaded.gChannelIds[1] = 2;
  s.loaded.gChannelIds[2] = 7;
  s.loaded.gChannelIds[3] = 7;
  s.loaded.gDataLoaded = true;
  s.loaded.gLoadedKind = DataKind::Wod;
  GaugeBoard board;
  board.SetChannels({{LimitSource::Wod, 7}, {LimitSource::Wod, 9}, {LimitSource::A, 1}}, s);
  const GaugeState& bus = board.gauges()[0];
  EXPECT_EQ(bus.text.name, "Bus");
  // Counts run from 200 down to 101, and CoefB 0.5 gives 100 down to 50.5.
  EXPECT_EQ(bus.dataLo, 50.5);
  EXPECT_EQ(bus.dataHi, 100);
  // Id 9 is in no position, and an A channel has no data on a WOD load.
  EXPECT_FALSE(board.gauges()[1].inData);
  EXPECT_FALSE(board.gauges()[2].inData);
  board.Show(s, 99);
  EXPECT_EQ(bus.value, 50.5);
  EXPECT_EQ(bus.valueText, "50.5");
  ASSERT_EQ(bus.trend.size(), kGaugeTrend);
  // Record 40 reads 160, which is 80. So the trend holds the records from 40 up to the shown
  // record 99.
  EXPECT_EQ(bus.trend.front(), 80);  // record 40
  board.Show(s, 0);
  // The trend starts over with record 0's 100, while seenLo and seenHi keep the 50.5 seen at
  // record 99.
  EXPECT_EQ(bus.trend, (std::vector<double>{100}));
  EXPECT_EQ(bus.seenLo, 50.5);
  EXPECT_EQ(bus.seenHi, 100);
}

}  // namespace
}  // namespace pindaro
