// The graph's series and its horizontal axis whatever the data: a capture's
// RUDAK channels through time (frames without a time left out and counted,
// the last triplet of a frame counting, units kept apart, points in time
// order, a long silence breaking the line), the reduction of a series to its
// pixels with its breaks and the trace running on beyond the view, and the
// time labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/time_axis.h"
#include "graph/graph_series.h"
#include "tlm/rudak_graph_feed.h"
#include "tlm_frames.h"

namespace pindaro {

void PrintTo(const TracePoint& p, std::ostream* os) {
  *os << "{" << p.column << ", " << p.value << (p.joined ? "" : ", apart") << "}";
}

namespace {

const auto Payload = testing::RudakPayload;

constexpr int kB00 = Calibration::kRudakARows;

TEST(RudakSeries, FramesGivePointsAtTheirTimes) {
  SharedState s;
  s.loaded.ReplaceRecords(DataKind::Tlm, RecordStore(), {}, "x.kiss");
  const std::int64_t t0 = 1710064383;
  s.loaded.AppendFrame(Payload(t0 + 20, {{5, 0, 7}}), "RUDAKA");                   // 1: later than frame 3
  s.loaded.AppendFrame(Payload(-1, {}), "RUDAKA");                                 // 2: no time
  s.loaded.AppendFrame(Payload(t0, {{5, 0, 1}, {6, 0, 2}, {5, 0, 3}}), "RUDAKA");  // 3: A05 twice, the last counts
  s.loaded.AppendFrame(Payload(t0 + 10, {{5, 0, 9}}), "RUDAKB");                   // 4: unit B: B05, not A05
  s.loaded.AppendFrame(Payload(t0 + 30, {{5, 1, 0}}), "W1AW");                     // 5: no unit
  s.loaded.AppendFrame(Payload(t0 + 40, {{6, 0, 4}}), "RUDAKA");                   // 6: no A05
  const TimeSeries a05 = RudakSeries(s, 5);
  EXPECT_EQ(a05.x, (std::vector<double>{double(t0), double(t0 + 20)}));
  EXPECT_EQ(a05.y, (std::vector<double>{3, 7}));  // raw counts: no calibration
  EXPECT_EQ(a05.item, (std::vector<std::int64_t>{2, 0}));
  const TimeSeries b05 = RudakSeries(s, kB00 + 5);
  EXPECT_EQ(b05.x, (std::vector<double>{double(t0 + 10)}));
  EXPECT_EQ(b05.y, (std::vector<double>{9}));

  const auto feed = MakeRudakGraphFeed(s);
  EXPECT_EQ(feed->Status(), "1 frame holds no time and is left out");
  EXPECT_EQ(feed->ListItems(0).size(), static_cast<std::size_t>(63 + 42));
  EXPECT_EQ(feed->ListItems(3)[kB00 + 5], "B05 raw");
  const GraphExtent extent = feed->Extent();
  EXPECT_EQ(extent.first, double(t0));
  EXPECT_EQ(extent.last, double(t0 + 40));  // frame 6 counts for the axis, though not for A05
  ASSERT_TRUE(feed->ItemNear(t0 + 14));
  EXPECT_EQ(feed->ItemNear(t0 + 14)->index, 3);
  EXPECT_EQ(feed->ItemName(3), "Frame 4");
  EXPECT_EQ(feed->Value(5, 2), 3);
  EXPECT_FALSE(feed->Value(5, 3));  // a B frame carries no A05
  // A value is read out as its panel row shows it, not with its single's noise.
  EXPECT_EQ(feed->ValueText(kB00 + 5, static_cast<double>(20.063F)), "20.063");

  // Frames heard later are read by Grow, in time order.
  s.loaded.AppendFrame(Payload(t0 + 5, {{5, 0, 8}}), "RUDAKA");
  EXPECT_TRUE(feed->Grow());
  EXPECT_FALSE(feed->Grow());
  EXPECT_EQ(feed->ItemNear(t0 + 4)->index, 6);
  EXPECT_EQ(RudakSeries(s, 5, 6).y, (std::vector<double>{8}));
}

TEST(RudakSeries, ALongSilenceBreaksTheLine) {
  // Spacings 10, 10, 10, 10, 500: the median is 10, so 500 s is a break.
  EXPECT_EQ(BreakGapOf({0, 10, 20, 30, 40, 540}), 100);
  EXPECT_EQ(BreakGapOf({5, 5, 5}), std::numeric_limits<double>::infinity());
  TimeSeries s;
  for (const double x : {0.0, 10.0, 20.0, 30.0, 40.0, 540.0, 550.0}) s.Add(x, x, 0);
  s.breakGap = BreakGapOf(s.x);
  const ReducedTrace t = ReduceSeries(s, {0, 550}, 56);
  ASSERT_EQ(t.points.size(), 7u);
  std::vector<bool> joined;
  for (const TracePoint& p : t.points) joined.push_back(p.joined);
  EXPECT_EQ(joined, (std::vector<bool>{false, true, true, true, true, false, true}));

  // A break between two points of one pixel column that the reduction keeps
  // (the first, lowest, highest and last) is kept, though the points beside
  // the break are dropped.
  TimeSeries column;
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 5}, {1, 1}, {2, 9}, {3, 5}, {50, 5}, {51, 5}})
    column.Add(x, y, 0);
  column.breakGap = 10;
  EXPECT_EQ(ReduceSeries(column, {0, 1000}, 2).points,
            (std::vector<TracePoint>{{0, 5, false}, {0, 1}, {0, 9}, {0, 5, false}}));
}

// A view between points still shows the trace crossing it; one beyond a
// break does not.
TEST(ReduceSeries, TheTraceRunsOnBeyondTheView) {
  TimeSeries s;
  for (const double x : {0.0, 100.0, 200.0, 300.0}) s.Add(x, x / 100, 0);
  struct Case {
    GraphSpan span;
    std::vector<TracePoint> points;
  };
  const std::vector<Case> cases = {
      {{0, 300}, {{0, 0, false}, {3, 1}, {7, 2}, {10, 3}}},  // 11 columns
      {{150, 250}, {{-5, 1, false}, {5, 2}, {15, 3}}},       // one inside, one beyond each edge
      {{120, 180}, {{-3, 1, false}, {13, 2}}},               // none inside: the segment crosses
  };
  for (const Case& c : cases) EXPECT_EQ(ReduceSeries(s, c.span, 11).points, c.points) << c.span.first;
  s.breakGap = 50;
  EXPECT_TRUE(ReduceSeries(s, {120, 180}, 11).points.empty());
  EXPECT_EQ(ReduceSeries(s, {150, 250}, 11).points, (std::vector<TracePoint>{{5, 2, false}}));
}

TEST(TimeAxisLabels, PrecisionFollowsTheSpan) {
  const double t0 = 1710064383;  // 2024-03-10 09:53:03
  struct Case {
    double span;
    std::array<std::string, 5> labels;
  };
  const std::vector<Case> cases = {
      {80, {"2024-03-10 09:53:03", "09:53:23", "09:53:43", "09:54:03", "2024-03-10 09:54:23"}},
      {4 * 3600, {"2024-03-10 09:53:03", "10:53", "11:53", "12:53", "2024-03-10 13:53:03"}},
      {8 * 86400, {"2024-03-10 09:53", "03-12", "03-14", "03-16", "2024-03-18 09:53"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeAxisLabels(t0, t0 + c.span), c.labels) << c.span;
}

// The ticks between the ends stand at round times, labelled exactly, never
// at quarter points whose seconds a label to the minute would drop.
TEST(RoundTimeTicks, AtMultiplesOfTheShortestStepThatGivesAtMostThree) {
  const double t0 = 1710064383;  // 2024-03-10 09:53:03
  struct Case {
    double first, last;
    std::vector<TimeTick> ticks;
  };
  const std::vector<Case> cases = {
      {t0, t0 + 80, {{t0 + 27, "09:53:30"}, {t0 + 57, "09:54:00"}}},
      {t0, t0 + 600, {{t0 + 117, "09:55"}, {t0 + 417, "10:00"}}},
      // 10:59:30 to 11:03:30: four whole minutes inside, so every second one.
      {1710068370, 1710068610, {{1710068400, "11:00"}, {1710068520, "11:02"}}},
      {t0, t0 + 8 * 86400, {{1710288000, "03-13"}, {1710720000, "03-18"}}},
      {t0 + 0.25, t0 + 0.75, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundTimeTicks(c.first, c.last), c.ticks) << c.last - c.first;
}

}  // namespace
}  // namespace pindaro
