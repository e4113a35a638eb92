// The graph's visible range: a zoomed range reduces to the points that decide
// its pixels, and zooming and panning keep the range inside the file and at
// least two records wide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graph/graph_data.h"

namespace pindaro {
namespace {

// The points a record-by-record reduction keeps: for each column the first,
// lowest, highest and last record of the range, in record order.
ReducedTrace Reference(const std::vector<double>& v, GraphRange range, int columns) {
  ReducedTrace t;
  const std::int64_t n = range.Count();
  std::int64_t begin = 0;
  while (begin < n) {
    const int column = TraceColumn(begin, n, columns);
    std::int64_t end = begin;
    while (end < n && TraceColumn(end, n, columns) == column) ++end;
    std::int64_t low = begin, high = begin;
    for (std::int64_t r = begin; r < end; ++r) {
      if (v[range.first + r] < v[range.first + low]) low = r;
      if (v[range.first + r] > v[range.first + high]) high = r;
    }
    std::int64_t prev = -1;
    for (std::int64_t r = begin; r < end; ++r) {
      if ((r == begin || r == low || r == high || r == end - 1) && r != prev) {
        t.points.push_back({column, v[range.first + r]});
        prev = r;
      }
    }
    begin = end;
  }
  return t;
}

TEST(GraphRange, AZoomedRangeReducesAsEveryRecordWouldDraw) {
  std::vector<double> v(5000);
  for (std::size_t r = 0; r < v.size(); ++r) v[r] = std::sin(static_cast<double>(r) * 0.37) * 100 + (r % 7);
  struct Case {
    GraphRange range;
    int columns;
  };
  const Case cases[] = {
      {{0, 4999}, 649},  {{0, 4999}, 5000}, {{0, 4999}, 7000},  {{1234, 1235}, 649}, {{1234, 1240}, 649},
      {{17, 3001}, 649}, {{4000, 4999}, 3}, {{10, 4010}, 1000}, {{2500, 2999}, 2},
  };
  for (const Case& c : cases) {
    const ReducedTrace got = ReduceValues(v, c.range, c.columns);
    const ReducedTrace want = Reference(v, c.range, c.columns);
    EXPECT_EQ(got.points, want.points) << c.range.first << ".." << c.range.last << " in " << c.columns;
    double lo = v[c.range.first], hi = lo;
    for (std::int64_t r = c.range.first; r <= c.range.last; ++r) lo = std::min(lo, v[r]), hi = std::max(hi, v[r]);
    EXPECT_EQ(got.lo, lo);
    EXPECT_EQ(got.hi, hi);
  }
  EXPECT_TRUE(ReduceValues(v, {10, 10}, 649).points.empty());      // one record: nothing to draw
  EXPECT_TRUE(ReduceValues(v, {4990, 5000}, 649).points.empty());  // past the values
}

TEST(GraphRange, ZoomsAndPansStayInsideTheFileAndTwoRecordsWide) {
  constexpr std::int64_t kCount = 1000;
  constexpr int kColumns = 101;  // column c of the whole file is record 10c - ish
  const GraphRange whole = WholeFile(kCount);
  struct Case {
    const char* what;
    GraphRange got;
    GraphRange want;
  };
  const Case cases[] = {
      {"box", ZoomToColumns(whole, kCount, 60, 20, kColumns), {200, 599}},
      {"box of one column", ZoomToColumns({100, 101}, kCount, 50, 50, kColumns), {101, 102}},
      {"wheel in at the left edge", ZoomAround(whole, kCount, 0, kColumns, 0.5), {0, 500}},
      {"wheel in around the middle", ZoomAround(whole, kCount, 50, kColumns, 0.5), {250, 750}},
      {"wheel in at the right edge", ZoomAround(whole, kCount, 100, kColumns, 0.5), {499, 999}},
      {"in keeps two records", ZoomAround({500, 502}, kCount, 50, kColumns, 0.1), {501, 502}},
      {"out beyond the file", ZoomAround({400, 600}, kCount, 50, kColumns, 20), whole},
      {"out near an end", ZoomAround({900, 999}, kCount, 50, kColumns, 4), {603, 999}},
      {"pan forward", PanRange({100, 199}, kCount, 10), {110, 209}},
      {"pan past the end", PanRange({900, 989}, kCount, 50), {910, 999}},
      {"pan past the start", PanRange({5, 104}, kCount, -10), {0, 99}},
      {"clamp of a reversed wish", ClampRange(30, 10, kCount), {10, 30}},
      {"clamp of a wish too wide", ClampRange(-5, 5000, kCount), whole},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": " << c.got.first << ".." << c.got.last;

  EXPECT_EQ(RecordAtColumn({200, 599}, 0, kColumns), 200);
  EXPECT_EQ(RecordAtColumn({200, 599}, 100, kColumns), 599);
  EXPECT_EQ(RecordAtColumn({200, 599}, 250, kColumns), 599);   // beyond the edge: the last
  EXPECT_EQ(RecordAtColumn({200, 599}, 50.4, kColumns), 401);  // 201.1 records in
  EXPECT_DOUBLE_EQ(ColumnOfRecord({200, 600}, 400, kColumns), 50);
  EXPECT_EQ(WholeFile(1), (GraphRange{0, 0}));
  EXPECT_EQ(ClampRange(3, 9, 1), (GraphRange{0, 0}));
}

// The cursor reads the record nearest to it: from half-way between two
// records on, the later one. Range 100..110 over 11 columns puts record
// 100 + c on column c; over 6 columns, two records to a column.
TEST(GraphRange, TheCursorReadsTheNearestRecord) {
  struct Case {
    GraphRange range;
    int columns;
    double column;
    std::int64_t record;
  };
  const Case cases[] = {
      {{100, 110}, 11, 2, 102},    {{100, 110}, 11, 2.25, 102}, {{100, 110}, 11, 2.49, 102}, {{100, 110}, 11, 2.5, 103},
      {{100, 110}, 11, 2.75, 103}, {{100, 110}, 11, 9.6, 110},  {{100, 110}, 11, 0.4, 100},  {{100, 110}, 6, 1.2, 102},
      {{100, 110}, 6, 1.25, 103},  {{100, 110}, 6, 4.76, 110},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecordAtColumn(c.range, c.column, c.columns), c.record) << c.column << " of " << c.columns;
}

}  // namespace
}  // namespace pindaro
