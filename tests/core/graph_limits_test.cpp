// What the graph draws of the limits: which channel's limits a list item
// takes, which lines an axis can show, and the runs of a trace beyond them.
#include <gtest/gtest.h>

#include "graph/graph_limits.h"

namespace pindaro {
namespace {

TEST(GraphLimits, AnItemTakesTheLimitsOfTheChannelIdAtItsPosition) {
  SharedState state;
  state.loaded.gChannelIds[1] = 28;
  state.loaded.gChannelIds[2] = 0;
  state.calibration.gLimits.Set(LimitSource::Wod, 28, ChannelLimits{.redHigh = 60});
  state.calibration.gLimits.Set(LimitSource::A, 0, ChannelLimits{.redHigh = 1});
  ASSERT_NE(GraphItemLimits(state, 0), nullptr);
  EXPECT_EQ(GraphItemLimits(state, 0)->redHigh, 60);
  EXPECT_EQ(GraphItemLimits(state, 1), nullptr);  // id 0 of WOD, not of unit A
  EXPECT_EQ(GraphItemLimits(state, -1), nullptr);
  EXPECT_EQ(GraphItemLimits(state, 100), nullptr);
}

TEST(GraphLimits, LinesAndWhetherTheAxisShowsThem) {
  const ChannelLimits limits{.redLow = -40, .yellowHigh = 45, .redHigh = 60};
  EXPECT_EQ(LimitLines(limits), (std::vector<LimitLine>{{-40, true}, {45, false}, {60, true}}));
  EXPECT_FALSE(AnyLimitOnAxis(limits, kFixedValueAxis));
  EXPECT_TRUE(AnyLimitOnAxis(limits, ValueAxis{.bottom = 0, .top = 45}));  // on the edge
  EXPECT_TRUE(AnyLimitOnAxis(limits, ValueAxis{.bottom = -50, .top = -30}));
  EXPECT_FALSE(AnyLimitOnAxis(ChannelLimits{}, ValueAxis{.bottom = -1e9, .top = 1e9}));
}

TEST(GraphLimits, StretchesAreRunsOfPointsAtOneColourOfLevel) {
  const ChannelLimits limits{.yellowLow = -1, .yellowHigh = 5, .redHigh = 10};
  std::vector<TracePoint> points;
  int column = 0;
  for (double v : {0.0, 6.0, 7.0, 12.0, 11.0, 5.0, -3.0, 0.0, 10.5}) points.push_back({column++, v});
  EXPECT_EQ(OutOfLimitStretches(points, limits),
            (std::vector<LimitStretch>{{1, 2, false}, {3, 4, true}, {6, 6, false}, {8, 8, true}}));
  // Two runs at one level stay two, whether a point within the limits or a
  // break in the trace lies between them.
  const std::vector<TracePoint> apart = {{0, 6}, {1, 0}, {2, 7}, {3, 7}, {4, 6, false}, {5, 12}, {6, 11, false}};
  EXPECT_EQ(OutOfLimitStretches(apart, limits),
            (std::vector<LimitStretch>{{0, 0, false}, {2, 3, false}, {4, 4, false}, {5, 5, true}, {6, 6, true}}));
  EXPECT_TRUE(OutOfLimitStretches(points, ChannelLimits{}).empty());
  EXPECT_TRUE(OutOfLimitStretches({}, limits).empty());
}

}  // namespace
}  // namespace pindaro
