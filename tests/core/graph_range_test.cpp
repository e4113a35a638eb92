// The graph's view of a WOD file's records: a zoomed span reduces to the
// points that decide its pixels, and zooming and panning keep the span inside
// the file, on whole records and at least two records wide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graph/graph_series.h"

namespace pindaro {
namespace {

// The points a record-by-record reduction keeps: for each column the first,
// lowest, highest and last record of the range, in record order.
ReducedTrace Reference(const std::vector<double>& v, GraphSpan span, int columns) {
  ReducedTrace t;
  const auto first = static_cast<std::size_t>(span.first), last = static_cast<std::size_t>(span.last);
  std::size_t begin = first;
  while (begin <= last) {
    const int column = PointColumn(span, static_cast<double>(begin), columns);
    std::size_t end = begin;
    while (end <= last && PointColumn(span, static_cast<double>(end), columns) == column) ++end;
    std::size_t low = begin, high = begin;
    for (std::size_t r = begin; r < end; ++r) {
      if (v[r] < v[low]) low = r;
      if (v[r] > v[high]) high = r;
    }
    std::size_t prev = v.size();
    for (std::size_t r = begin; r < end; ++r) {
      if ((r == begin || r == low || r == high || r == end - 1) && r != prev) {
        t.points.push_back({column, v[r], !t.points.empty()});
        prev = r;
      }
    }
    begin = end;
  }
  return t;
}

// Records one apart, at their numbers: a WOD file's series.
TimeSeries Records(const std::vector<double>& v) {
  TimeSeries s;
  s.y = v;
  return s;
}

GraphExtent File(std::int64_t count) { return {0, static_cast<double>(count - 1), 1, true}; }

TEST(GraphRange, AZoomedRangeReducesAsEveryRecordWouldDraw) {
  std::vector<double> v(5000);
  for (std::size_t r = 0; r < v.size(); ++r) v[r] = std::sin(static_cast<double>(r) * 0.37) * 100 + (r % 7);
  const TimeSeries series = Records(v);
  struct Case {
    GraphSpan span;
    int columns;
  };
  const Case cases[] = {
      {{0, 4999}, 649},  {{0, 4999}, 5000}, {{0, 4999}, 7000},  {{1234, 1235}, 649}, {{1234, 1240}, 649},
      {{17, 3001}, 649}, {{4000, 4999}, 3}, {{10, 4010}, 1000}, {{2500, 2999}, 2},
  };
  for (const Case& c : cases) {
    const ReducedTrace got = ReduceSeries(series, c.span, c.columns);
    const ReducedTrace want = Reference(v, c.span, c.columns);
    EXPECT_EQ(got.points, want.points) << c.span.first << ".." << c.span.last << " in " << c.columns;
    const auto first = static_cast<std::size_t>(c.span.first), last = static_cast<std::size_t>(c.span.last);
    double lo = v[first], hi = lo;
    for (std::size_t r = first; r <= last; ++r) lo = std::min(lo, v[r]), hi = std::max(hi, v[r]);
    EXPECT_EQ(got.lo, lo);
    EXPECT_EQ(got.hi, hi);
  }
  EXPECT_TRUE(ReduceSeries(series, {10, 10}, 649).points.empty());      // one record: nothing to draw
  EXPECT_TRUE(ReduceSeries(series, {5000, 5010}, 649).points.empty());  // past the records
}

TEST(GraphRange, ZoomsAndPansStayInsideTheFileAndTwoRecordsWide) {
  constexpr std::int64_t kCount = 1000;
  constexpr int kColumns = 101;  // column c of the whole file is record 10c - ish
  const GraphExtent file = File(kCount);
  const GraphSpan whole = AllOf(file);
  struct Case {
    const char* what;
    GraphSpan got;
    GraphSpan want;
  };
  const Case cases[] = {
      {"box", ZoomSpanToColumns(whole, file, 60, 20, kColumns), {200, 599}},
      {"box of one column", ZoomSpanToColumns({100, 101}, file, 50, 50, kColumns), {101, 102}},
      {"wheel in at the left edge", ZoomSpanAround(whole, file, 0, kColumns, 0.5), {0, 500}},
      {"wheel in around the middle", ZoomSpanAround(whole, file, 50, kColumns, 0.5), {250, 750}},
      {"wheel in at the right edge", ZoomSpanAround(whole, file, 100, kColumns, 0.5), {499, 999}},
      {"in keeps two records", ZoomSpanAround({500, 502}, file, 50, kColumns, 0.1), {501, 502}},
      {"out beyond the file", ZoomSpanAround({400, 600}, file, 50, kColumns, 20), whole},
      {"out near an end", ZoomSpanAround({900, 999}, file, 50, kColumns, 4), {603, 999}},
      {"pan forward", PanSpan({100, 199}, file, 10), {110, 209}},
      {"pan past the end", PanSpan({900, 989}, file, 50), {910, 999}},
      {"pan past the start", PanSpan({5, 104}, file, -10), {0, 99}},
      {"clamp of a reversed wish", ClampSpan(30, 10, file), {10, 30}},
      {"clamp of a wish too wide", ClampSpan(-5, 5000, file), whole},
      {"clamp between records", ClampSpan(10.4, 20.6, file), {10, 21}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what << ": " << c.got.first << ".." << c.got.last;

  EXPECT_EQ(PlaceAtColumn({200, 599}, 0, kColumns, true), 200);
  EXPECT_EQ(PlaceAtColumn({200, 599}, 100, kColumns, true), 599);
  EXPECT_EQ(PlaceAtColumn({200, 599}, 250, kColumns, true), 599);   // beyond the edge: the last
  EXPECT_EQ(PlaceAtColumn({200, 599}, 50.4, kColumns, true), 401);  // 201.1 records in
  EXPECT_DOUBLE_EQ(ColumnOfPlace({200, 600}, 400, kColumns), 50);
  EXPECT_EQ(AllOf(File(1)), (GraphSpan{0, 0}));
  EXPECT_EQ(ClampSpan(3, 9, File(1)), (GraphSpan{0, 0}));
  // A time axis keeps what it is given, within the data.
  const GraphExtent times{1000, 2000, 1, false};
  EXPECT_EQ(ClampSpan(1100.25, 1200.5, times), (GraphSpan{1100.25, 1200.5}));
  EXPECT_EQ(ZoomSpanAround({1000, 2000}, times, 50, kColumns, 0.25), (GraphSpan{1375, 1625}));
}

// The cursor reads the record nearest to it: from half-way between two
// records on, the later one. Span 100..110 over 11 columns puts record
// 100 + c on column c; over 6 columns, two records to a column.
TEST(GraphRange, TheCursorReadsTheNearestRecord) {
  struct Case {
    GraphSpan span;
    int columns;
    double column;
    double record;
  };
  const Case cases[] = {
      {{100, 110}, 11, 2, 102},    {{100, 110}, 11, 2.25, 102}, {{100, 110}, 11, 2.49, 102}, {{100, 110}, 11, 2.5, 103},
      {{100, 110}, 11, 2.75, 103}, {{100, 110}, 11, 9.6, 110},  {{100, 110}, 11, 0.4, 100},  {{100, 110}, 6, 1.2, 102},
      {{100, 110}, 6, 1.25, 103},  {{100, 110}, 6, 4.76, 110},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlaceAtColumn(c.span, c.column, c.columns, true), c.record) << c.column << " of " << c.columns;
}

}  // namespace
}  // namespace pindaro
