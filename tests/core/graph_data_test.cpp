#include "graph/graph_data.h"
#include "graph/graph_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "calibration/conversion.h"
#include "coeff_rows.h"
#include "core/text.h"

namespace pindaro {
namespace {

using testing::Coefs;
using testing::Set;

// Little-endian raw counts of one record, one per position.
ByteString Counts(std::initializer_list<int> counts) {
  ByteString bytes;
  for (int c : counts) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
  }
  return bytes;
}

// A loaded WOD file: the channel list `ids` and records of 2n bytes each.
SharedState WodState(const std::vector<std::int16_t>& ids, const std::vector<ByteString>& records) {
  SharedState st;
  st.loaded.gDataLoaded = true;
  st.loaded.gLoadedKind = DataKind::Wod;
  st.loaded.gNumChannels = static_cast<std::int16_t>(ids.size());
  for (std::size_t p = 0; p < ids.size(); ++p) {
    st.loaded.gChannelIds[p + 1] = ids[p];
    st.loaded.gChannelHex[p + 1] = HexText(static_cast<std::uint32_t>(ids[p]));
  }
  const std::size_t length = 2 * ids.size();
  ByteString bytes;
  for (const ByteString& r : records) {
    EXPECT_EQ(r.size(), length);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  st.loaded.gRecords = RecordStore::FixedLength(std::move(bytes), length);
  return st;
}

// ---- Lists and item labels -------------------------------------------------------

TEST(GraphListItems, ItemKIsNamedByRowKAndByTheHexOfItsChannelId) {
  SharedState st = WodState({5, 28, 3, 255}, {});
  for (int r = 0; r < Calibration::kCoeffRows; ++r) {
    st.calibration.gCoeff[static_cast<std::size_t>(r)].Description = "Row " + std::to_string(r);
    st.calibration.gCoeff[static_cast<std::size_t>(r)].Units = "U" + std::to_string(r);
  }
  st.calibration.gCoeff[2].Description = "";  // a blank description keeps its place in the list

  const GraphListItems items = MakeGraphListItems(st);
  EXPECT_EQ(items.descriptions, (std::vector<std::string>{"Row 0", "Row 1", "", "Row 3"}));
  EXPECT_EQ(items.hex, (std::vector<std::string>{"5", "1C", "3", "FF"}));

  // The labels of a selected item come from the same row as its list text,
  // not from the row of its channel id nor from the row after it.
  struct Case {
    int item;
    const char* description;
    const char* units;
  };
  const Case cases[] = {{0, "Row 0", "U0"},    {1, "Row 1", "U1"},       {2, "", "U2"}, {3, "Row 3", "U3"},
                        {99, "Row 99", "U99"}, {100, "Row 100", "U100"}, {-1, "", ""},  {101, "", ""}};
  for (const Case& c : cases) {
    const GraphItemText text = GraphItemLabels(st, c.item);
    EXPECT_EQ(text.description, c.description) << c.item;
    EXPECT_EQ(text.units, c.units) << c.item;
  }

  st.loaded.gNumChannels = 0;
  const GraphListItems none = MakeGraphListItems(st);
  EXPECT_TRUE(none.descriptions.empty());
  EXPECT_TRUE(none.hex.empty());
}

TEST(GraphListItems, AHundredChannelsGiveAHundredItems) {
  std::vector<std::int16_t> ids(100);
  for (int p = 0; p < 100; ++p) ids[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(99 - p);
  SharedState st = WodState(ids, {});
  for (int r = 0; r < Calibration::kCoeffRows; ++r)
    st.calibration.gCoeff[static_cast<std::size_t>(r)].Description = "D" + std::to_string(r);
  const GraphListItems items = MakeGraphListItems(st);
  ASSERT_EQ(items.descriptions.size(), 100u);
  ASSERT_EQ(items.hex.size(), 100u);
  EXPECT_EQ(items.descriptions.front(), "D0");
  EXPECT_EQ(items.descriptions.back(), "D99");
  EXPECT_EQ(items.hex.front(), "63");  // position 1 holds id 99
  EXPECT_EQ(items.hex.back(), "0");    // position 100 holds id 0
}

// ---- The value of an item ------------------------------------------------------

// Row r converts a count x to 100 r + x, so every value names the row that made
// it. Rows 28 and 30 (the dual-range channel and its other channel) give x
// itself; the alternate rows give 2x (row 0) and x / 2 (row 1).
SharedState RowNamingState(const std::vector<std::int16_t>& ids, const std::vector<ByteString>& records) {
  SharedState st = WodState(ids, records);
  for (int r = 0; r < Calibration::kCoeffRows; ++r)
    Set(st.calibration.gCoeff[static_cast<std::size_t>(r)], {100.0 * r, 1, 0, 0, 0, 0});
  Set(st.calibration.gCoeff[28], {0, 1, 0, 0, 0, 0});
  Set(st.calibration.gCoeff[30], {0, 1, 0, 0, 0, 0});
  Set(st.calibration.gCoeffAlt[0], {0, 2, 0, 0, 0, 0});
  Set(st.calibration.gCoeffAlt[1], {0, 0.5, 0, 0, 0, 0});
  return st;
}

TEST(GraphLineValue, ConvertsItemKWithTheRowOfTheChannelIdAtPositionKPlus1) {
  // A channel list that is not 0, 1, 2, ...: the dual-range id 28 sits at
  // position 2, so its other channel is position 4 (position 3 lies just
  // before it and must not be read in its stead).
  const SharedState st = RowNamingState({5, 28, 3, 9}, {
                                                           Counts({7, 300, 1, 801}),
                                                           Counts({0, 10, 900, 800}),
                                                           Counts({65535, 10, 0, 1000}),
                                                           Counts({1, 22, 5, 65535}),
                                                       });
  struct Case {
    int record, item;
    double expected;
  };
  const Case cases[] = {
      {0, 0, 507},                                // id 5: row 5
      {0, 1, 600},                                // other 801 > 800, value 300 >= 23: alternate row 0
      {0, 2, 301},                                // id 3: row 3
      {0, 3, 1701},                               // id 9: row 9
      {1, 0, 500},  {1, 1, 10},                   // other 800 is not above 800: row 28; position 3's 900 plays no part
      {1, 2, 1200}, {1, 3, 1700}, {2, 0, 66035},  // counts are unsigned
      {2, 1, 5},                                  // other 1000 > 800, value 10 below 23: alternate row 1
      {2, 2, 300},  {3, 1, 11},                   // other 65535 > 800, value 22 below 23
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "record " << c.record << " item " << c.item);
    EXPECT_DOUBLE_EQ(LineValue(st, c.item, c.record), c.expected);
  }
  // Every item of every record agrees with the export's conversion of its position.
  for (int r = 0; r < st.loaded.gRecordCount(); ++r)
    for (int k = 0; k < st.loaded.gNumChannels; ++k)
      EXPECT_EQ(LineValue(st, k, r), ConvertWodPosition(st, st.loaded.Record(r), k + 1)) << r << " " << k;
}

TEST(GraphLineValue, InTheUsualChannelListItem28IsDualRangeOverPositions29And31) {
  // Ids 0, 1, 2, ...: position 29 holds id 28, its other channel is position 31.
  for (const int channels : {31, 30}) {
    SCOPED_TRACE(::testing::Message() << channels << " channels");
    std::vector<std::int16_t> ids(static_cast<std::size_t>(channels));
    for (int p = 0; p < channels; ++p) ids[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(p);
    ByteString record(static_cast<std::size_t>(2 * channels), 0);
    auto put = [&](int position, int count) {
      record[static_cast<std::size_t>(2 * position - 2)] = static_cast<std::uint8_t>(count & 0xFF);
      record[static_cast<std::size_t>(2 * position - 1)] = static_cast<std::uint8_t>(count >> 8);
    };
    put(28, 40);
    put(29, 50);
    put(30, 5);
    if (channels == 31) put(31, 900);
    const SharedState st = RowNamingState(ids, {record});
    EXPECT_DOUBLE_EQ(LineValue(st, 27, 0), 2700 + 40);
    // With 31 channels the other channel reads 900 (alternate row 0); with 30
    // it lies beyond the record and reads 0 (row 28).
    EXPECT_DOUBLE_EQ(LineValue(st, 28, 0), channels == 31 ? 100 : 50);
    EXPECT_DOUBLE_EQ(LineValue(st, 29, 0), 2900 + 5);  // plain row 29, whatever position 31 holds
  }
}

TEST(GraphLineValue, BytesAndRecordsThatAreNotThereReadAsZero) {
  SharedState st = RowNamingState({5, 28, 3, 9}, {});
  // A third record, shorter than the channel list (as a frame payload can be
  // after a capture load): position 2 has its low byte only. Records of
  // different lengths are held as a capture's are, appended one by one.
  const ByteString shortRecord = {0x07, 0x00, 0x2C};
  RecordStore records;
  for (const ByteString& record : {Counts({7, 300, 1, 801}), Counts({8, 300, 1, 801}), shortRecord})
    records.Append(record);
  st.loaded.gRecords = std::move(records);
  struct Case {
    int item;
    double expected;
  };
  for (const Case c : {Case{0, 507}, Case{1, 44}, Case{2, 300}, Case{3, 900}}) {
    EXPECT_DOUBLE_EQ(LineValue(st, c.item, 2), c.expected) << c.item;
  }

  // Outside the records every byte reads 0: each item gives its row's value
  // of a zero count (0 where that row's constant term is 0).
  const ByteString zeros(8, 0);
  for (const std::int64_t record : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{1} << 40}) {
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(::testing::Message() << "record " << record << " item " << k);
      EXPECT_EQ(LineValue(st, k, record), ConvertWodPosition(st, zeros, k + 1));
    }
    EXPECT_EQ(LineValue(st, 1, record), 0);  // row 28 has no constant term
  }
  EXPECT_DOUBLE_EQ(LineValue(st, 0, -1), 500);

  // Items that stand for no position give 0.
  EXPECT_EQ(LineValue(st, -1, 0), 0);
  EXPECT_EQ(LineValue(st, 100, 0), 0);
}

// ---- Time labels ---------------------------------------------------------------

TEST(GraphTimeLabels, StartQuartersAndEndOfTheFile) {
  struct Case {
    std::int32_t startUnix;
    std::int32_t count;
    std::int16_t interval;
    std::array<std::string, 5> expected;
  };
  const Case cases[] = {
      // 09:05 on 8 March 2001; 722 records a minute apart end at 21:07. The
      // quarters fall on 12:05:30, 15:06:00 and 18:06:30.
      {984042300, 722, 60, {"08.03.2001- 9:5", "12:05", "15:06", "18:06", "08.03.2001- 21:07"}},
      // Over midnight into the next day.
      {984085620, 1440, 10, {"08.03.2001- 21:7", "22:07", "23:07", "00:07", "09.03.2001- 01:07"}},
      // Over the new year.
      {978303600, 100, 144, {"31.12.2000- 23:0", "00:00", "01:00", "02:00", "01.01.2001- 03:00"}},
      // Through 29 February of a leap year.
      {951777000, 2000, 60, {"28.02.2000- 22:30", "06:50", "15:10", "23:30", "01.03.2000- 07:50"}},
      // One record: the end is one interval after its time.
      {984042300, 1, 60, {"08.03.2001- 9:5", "09:05", "09:05", "09:05", "08.03.2001- 09:06"}},
      {984042300, 0, 60, {"08.03.2001- 9:5", "09:05", "09:05", "09:05", "08.03.2001- 09:05"}},
      // A million records a minute apart from 09:05:59: each quarter, 173 days
      // 14:40:00 exactly, is held in single precision as 0.29 s more, which
      // carries the second and third quarter and the end past their minute
      // (exact sums would show 14:25, 05:05 and 19:45).
      {984042359, 1000000, 60, {"08.03.2001- 9:5", "23:45", "14:26", "05:06", "31.01.2003- 19:46"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.startUnix << " " << c.count << " x " << c.interval);
    EXPECT_EQ(GraphTimeLabels(UnixToDate(c.startUnix), c.count, c.interval), c.expected);
  }
}

// ---- Value labels and the value axis ----------------------------------------------

TEST(GraphValueLabels, TheFixedAxisReads5To10AndAFittedOneFollowsItsSpan) {
  const std::array<std::string, 5> fixed = {"5", "6.3", "7.5", "8.8", "10"};
  EXPECT_EQ(GraphValueLabels(kFixedValueAxis), fixed);
  EXPECT_EQ(GraphValueLabels(ValueAxis{5, 10}), fixed);
  // Fitted to a temperature between -31 and -29: ties round away from zero.
  EXPECT_EQ(GraphValueLabels(FitValueAxis(-31, -29)),
            (std::array<std::string, 5>{"-31.1", "-30.6", "-30.0", "-29.5", "-28.9"}));
}

// Decimals shown by a label ("-30.55" -> 2).
int DecimalsOf(const std::string& label) {
  const std::size_t point = label.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(label.size() - point - 1);
}

TEST(GraphValueLabels, AFittedAxisShowsFiveIncreasingLabelsWithJustEnoughDecimals) {
  struct Case {
    double lo, hi;
    int decimals;
  };
  const Case cases[] = {
      {-31, -29, 1},                                                                 // a temperature around -30
      {-0.5, 0.5, 1},        {0, 1000, 1}, {-123456.5, 98765.25, 1}, {1, 1.001, 4},  // a tiny span needs more decimals
      {12.3456, 12.3457, 5},                                                         // values a ten-thousandth apart
      {-1e-4, 1e-4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lo << " .. " << c.hi);
    const ValueAxis axis = FitValueAxis(c.lo, c.hi);
    const std::array<std::string, 5> labels = GraphValueLabels(axis);
    const double step = (axis.top - axis.bottom) / 4;
    for (int n = 0; n < 5; ++n) {
      const std::string& label = labels[static_cast<std::size_t>(n)];
      SCOPED_TRACE(label);
      EXPECT_EQ(DecimalsOf(label), c.decimals);
      ASSERT_FALSE(label.empty());
      EXPECT_NE(label.front(), '.');  // "0.5", not ".5"
      const double shown = DecimalValue(label);
      if (shown == 0) {
        EXPECT_NE(label.front(), '-');
      }
      // Each label is its place on the axis, rounded to the decimals shown.
      const double place = n == 4 ? axis.top : axis.bottom + n * step;
      EXPECT_LE(std::fabs(shown - place), 0.5 * std::pow(10.0, -c.decimals) * (1 + 1e-9));
      if (n > 0) {
        EXPECT_GT(shown, DecimalValue(labels[static_cast<std::size_t>(n - 1)]));
      }
    }
  }
}

TEST(GraphFitValueAxis, MarginOfATwentiethOfTheSpanAtEachEnd) {
  struct Case {
    double lo, hi, bottom, top;
  };
  const Case cases[] = {
      {0, 20, -1, 21},
      {-31, -29, -31.1, -28.9},
      {5, 10, 4.75, 10.25},
      {-1e6, 1e6, -1.1e6, 1.1e6},
      {1e300, 3e300, 0.9e300, 3.1e300},
  };
  for (const Case& c : cases) {
    const ValueAxis axis = FitValueAxis(c.lo, c.hi);
    EXPECT_DOUBLE_EQ(axis.bottom, c.bottom) << c.lo << " .. " << c.hi;
    EXPECT_DOUBLE_EQ(axis.top, c.top) << c.lo << " .. " << c.hi;
  }
}

TEST(GraphFitValueAxis, AFlatTraceGetsASpanAroundItsValue) {
  for (const double v : {0.0, 7.5, -30.0, 1e-300, 12345.6789, -1e9, 1e300, -1e300}) {
    SCOPED_TRACE(v);
    const ValueAxis axis = FitValueAxis(v, v);
    ASSERT_TRUE(std::isfinite(axis.bottom));
    ASSERT_TRUE(std::isfinite(axis.top));
    EXPECT_LT(axis.bottom, v);
    EXPECT_GT(axis.top, v);
    // Centred on the value, and wide enough to read apart on the labels.
    EXPECT_DOUBLE_EQ(axis.top - v, v - axis.bottom);
    EXPECT_GE(axis.top - axis.bottom, 1.0);
    const std::array<std::string, 5> labels = GraphValueLabels(axis);
    for (int n = 1; n < 5; ++n) EXPECT_NE(labels[static_cast<std::size_t>(n)], labels[static_cast<std::size_t>(n - 1)]);
  }
}

// Values as wide as a double holds come only from absurd coefficients, but the
// coefficient file accepts them (1E308 is a double) and a conversion passes
// them on; the axis must stay finite so the plot area gets a usable scale.
TEST(GraphFitValueAxis, StaysFiniteForTheWidestValues) {
  struct Case {
    double lo, hi;
  };
  for (const Case c :
       {Case{-1e308, 1e308}, Case{-DBL_MAX, DBL_MAX}, Case{DBL_MAX, DBL_MAX}, Case{-DBL_MAX, -DBL_MAX}}) {
    SCOPED_TRACE(::testing::Message() << c.lo << " .. " << c.hi);
    const ValueAxis axis = FitValueAxis(c.lo, c.hi);
    EXPECT_TRUE(std::isfinite(axis.bottom));
    EXPECT_TRUE(std::isfinite(axis.top));
    EXPECT_LE(axis.bottom, c.lo);
    EXPECT_GE(axis.top, c.hi);
    EXPECT_LT(axis.bottom, axis.top);
    // The labels show numbers (in exponent form at this size), never "NaN"
    // or "Inf", and short enough for their place.
    for (const std::string& label : GraphValueLabels(axis)) {
      EXPECT_EQ(label.find_first_not_of("-+0123456789.e"), std::string::npos) << label.substr(0, 40);
      EXPECT_LE(label.size(), 24u) << label.substr(0, 40);
    }
  }
}

// ---- Traces --------------------------------------------------------------------

// The column record r of `count` is drawn in when the whole file is shown.
int TraceColumn(std::int64_t r, std::int64_t count, int columns) {
  if (count < 2 || columns < 1) return 0;
  return PointColumn({0, static_cast<double>(count - 1)}, static_cast<double>(r), columns);
}

TEST(GraphTraceColumn, FirstRecordLeftEdgeLastRecordRightEdgeInBetweenMonotone) {
  struct Case {
    std::int64_t count;
    int columns;
  };
  const Case cases[] = {{2, 1},     {2, 700},   {3, 700},     {5, 3},         {699, 700},
                        {700, 700}, {701, 700}, {12345, 333}, {1000000, 700}, {1000000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " records, " << c.columns << " columns");
    EXPECT_EQ(TraceColumn(0, c.count, c.columns), 0);
    EXPECT_EQ(TraceColumn(c.count - 1, c.count, c.columns), c.columns - 1);
    int previous = 0;
    for (std::int64_t r = 1; r < c.count; ++r) {
      const int column = TraceColumn(r, c.count, c.columns);
      ASSERT_GE(column, previous) << r;
      ASSERT_LT(column, c.columns) << r;
      // Records at least as many as columns leave no column empty.
      if (c.count >= c.columns) {
        ASSERT_LE(column, previous + 1) << r;
      }
      previous = column;
    }
  }
  // Records spread over the columns by rounding.
  EXPECT_EQ(TraceColumn(1, 3, 5), 2);
  EXPECT_EQ(TraceColumn(1, 5, 3), 1);  // 0.5 rounds up
  EXPECT_EQ(TraceColumn(2, 5, 3), 1);
  // A file as large as the record count allows still ends on the right edge.
  EXPECT_EQ(TraceColumn(INT32_MAX - 1, INT32_MAX, 700), 699);
  EXPECT_EQ(TraceColumn(INT32_MAX / 2, INT32_MAX, 700), 350);
}

// A WOD file of `counts.size()` records over four channels, ids 4, 28, 6 and
// 30: items 0, 1 and 2 read the count of the record, item 0 with row 4, item
// 1 as the dual-range channel (its other channel is position 4, read with
// row 30 and switching the range above 800), item 2 with row 6; item 3 is the
// other channel itself.
SharedState TraceState(const std::vector<int>& counts, const std::vector<int>& others = {}) {
  SharedState st;
  st.loaded.gDataLoaded = true;
  st.loaded.gLoadedKind = DataKind::Wod;
  st.loaded.gNumChannels = 4;
  const std::int16_t ids[] = {4, 28, 6, 30};
  for (int p = 1; p <= 4; ++p) {
    st.loaded.gChannelIds[static_cast<std::size_t>(p)] = ids[p - 1];
    st.loaded.gChannelHex[static_cast<std::size_t>(p)] = HexText(static_cast<std::uint32_t>(ids[p - 1]));
  }
  Set(st.calibration.gCoeff[4], {-50.2, 0.0512, -1.2e-06, 0, 0, 0});
  Set(st.calibration.gCoeff[28], {0, 0.01, 0, 0, 0, 0});
  Set(st.calibration.gCoeff[30], {0, 1, 0, 0, 0, 0});
  Set(st.calibration.gCoeff[6], {3, 0.25, 0, 0, 0, 0});
  Set(st.calibration.gCoeffAlt[0], {1, 0.02, 0, 0, 0, 0});
  Set(st.calibration.gCoeffAlt[1], {2, 0.125, 0, 0, 0, 0});
  ByteString bytes;
  bytes.reserve(8 * counts.size());
  for (std::size_t r = 0; r < counts.size(); ++r) {
    const int other = others.empty() ? 0 : others[r];
    for (const int c : {counts[r], counts[r], counts[r], other}) {
      bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
  }
  st.loaded.gRecords = RecordStore::FixedLength(std::move(bytes), 8);
  return st;
}

// Item `item` over the whole file, as the graph draws it after "Build Graph".
ReducedTrace WholeFileTrace(const SharedState& st, int item, int columns) {
  TimeSeries series;
  series.y = LineValues(st, item);
  return ReduceSeries(series, {0, static_cast<double>(st.loaded.gRecordCount() - 1)}, columns);
}

// Checks a reduced trace against every record of item `item`.
void ExpectReductionOf(const SharedState& st, int item, int columns, const ReducedTrace& trace) {
  const std::int64_t count = st.loaded.gRecordCount();
  std::vector<double> values(static_cast<std::size_t>(count));
  for (std::int64_t r = 0; r < count; ++r) values[static_cast<std::size_t>(r)] = LineValue(st, item, r);

  ASSERT_TRUE(trace.lo.has_value());
  ASSERT_TRUE(trace.hi.has_value());
  EXPECT_EQ(*trace.lo, *std::min_element(values.begin(), values.end()));
  EXPECT_EQ(*trace.hi, *std::max_element(values.begin(), values.end()));
  ASSERT_LE(trace.points.size(), static_cast<std::size_t>(std::min<std::int64_t>(count, std::int64_t{4} * columns)));

  // Walk the records column by column alongside the points.
  std::size_t next = 0;  // first point not yet matched
  std::int64_t r = 0;
  while (r < count) {
    const int column = TraceColumn(r, count, columns);
    std::vector<double> in;  // this column's values in record order
    for (; r < count && TraceColumn(r, count, columns) == column; ++r)
      in.push_back(values[static_cast<std::size_t>(r)]);
    std::vector<double> kept;
    for (; next < trace.points.size() && trace.points[next].column == column; ++next)
      kept.push_back(trace.points[next].value);
    SCOPED_TRACE(::testing::Message() << "column " << column << ": " << in.size() << " records, " << kept.size()
                                      << " points");

    ASSERT_FALSE(kept.empty());
    ASSERT_LE(kept.size(), std::min<std::size_t>(4, in.size()));
    const double lo = *std::min_element(in.begin(), in.end());
    const double hi = *std::max_element(in.begin(), in.end());
    EXPECT_EQ(kept.front(), in.front());
    EXPECT_EQ(kept.back(), in.back());
    EXPECT_NE(std::find(kept.begin(), kept.end(), lo), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), hi), kept.end());
    for (const double v : kept) {
      EXPECT_TRUE(v == in.front() || v == in.back() || v == lo || v == hi) << v;
    }
    // The kept points follow the records' order: they are a subsequence of them.
    std::size_t at = 0;
    for (const double v : kept) {
      while (at < in.size() && in[at] != v) ++at;
      ASSERT_LT(at, in.size()) << "point " << v << " out of record order";
      ++at;
    }
  }
  // Every point belongs to a column some record falls into, in column order.
  EXPECT_EQ(next, trace.points.size());
}

TEST(GraphReduceTrace, KeepsFirstLowestHighestAndLastOfEachColumnInRecordOrder) {
  using Shape = std::function<int(std::mt19937&, int)>;  // count of record r
  struct Case {
    const char* name;
    Shape shape;
  };
  int walk = 0;
  const Case shapes[] = {
      {"noise", [](std::mt19937& g, int) { return static_cast<int>(g() % 65536); }},
      // Few distinct values: ties for the lowest and highest everywhere.
      {"three levels", [](std::mt19937& g, int) { return static_cast<int>(g() % 3) * 1000; }},
      {"walk",
       [&walk](std::mt19937& g, int r) {
         if (r == 0) walk = 30000;
         walk = std::clamp(walk + static_cast<int>(g() % 201) - 100, 0, 65535);
         return walk;
       }},
      {"rare spikes", [](std::mt19937& g, int) { return g() % 97 == 0 ? static_cast<int>(g() % 65536) : 20000; }},
      {"sawtooth", [](std::mt19937&, int r) { return (r * 37) % 4000; }},
  };
  struct Size {
    int count, columns;
  };
  const Size sizes[] = {{2000, 50}, {2000, 700}, {50000, 700}, {12345, 333}, {50000, 50},
                        {300, 700}, {699, 700},  {2, 700},     {3, 1},       {1000, 1}};
  std::mt19937 gen(20240509);
  for (const Case& shape : shapes) {
    for (const Size& size : sizes) {
      SCOPED_TRACE(::testing::Message() << shape.name << ", " << size.count << " records, " << size.columns
                                        << " columns");
      std::vector<int> counts(static_cast<std::size_t>(size.count));
      std::vector<int> others(static_cast<std::size_t>(size.count));
      for (int r = 0; r < size.count; ++r) {
        counts[static_cast<std::size_t>(r)] = shape.shape(gen, r);
        others[static_cast<std::size_t>(r)] = static_cast<int>(gen() % 1700);  // switches the dual range now and then
      }
      const SharedState st = TraceState(counts, others);
      for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(::testing::Message() << "item " << item);
        ExpectReductionOf(st, item, size.columns, WholeFileTrace(st, item, size.columns));
      }
    }
  }
}

TEST(GraphReduceTrace, AFlatTraceKeepsOneOrTwoPointsPerColumn) {
  struct Size {
    int count, columns;
  };
  for (const Size size : {Size{5000, 700}, Size{300, 700}, Size{2, 2}, Size{701, 700}}) {
    SCOPED_TRACE(::testing::Message() << size.count << " records, " << size.columns << " columns");
    const SharedState st = TraceState(std::vector<int>(static_cast<std::size_t>(size.count), 1234));
    const ReducedTrace trace = WholeFileTrace(st, 2, size.columns);
    ASSERT_TRUE(trace.lo && trace.hi);
    EXPECT_EQ(*trace.lo, 3 + 0.25 * 1234);
    EXPECT_EQ(*trace.hi, *trace.lo);
    std::vector<int> perColumn(static_cast<std::size_t>(size.columns), 0);
    for (const TracePoint& p : trace.points) {
      ASSERT_GE(p.column, 0);
      ASSERT_LT(p.column, size.columns);
      EXPECT_EQ(p.value, *trace.lo);
      ++perColumn[static_cast<std::size_t>(p.column)];
    }
    for (int c = 0; c < size.columns; ++c) EXPECT_LE(perColumn[static_cast<std::size_t>(c)], 2) << c;
    EXPECT_EQ(trace.points.front().column, 0);
    EXPECT_EQ(trace.points.back().column, size.columns - 1);
  }
}

TEST(GraphReduceTrace, FewerThanTwoRecordsOrNoColumnsGiveNoPoints) {
  const SharedState none = TraceState({});
  const ReducedTrace empty = WholeFileTrace(none, 0, 700);
  EXPECT_TRUE(empty.points.empty());
  EXPECT_FALSE(empty.lo.has_value());
  EXPECT_FALSE(empty.hi.has_value());

  EXPECT_TRUE(WholeFileTrace(TraceState({1000}), 0, 700).points.empty());
  EXPECT_TRUE(WholeFileTrace(TraceState({1000, 2000, 3000}), 0, 0).points.empty());
}

TEST(GraphReduceTrace, TwoOrThreeRecordsSpanTheWholeWidth) {
  const SharedState st = TraceState({0, 400, 200});
  const ReducedTrace trace = WholeFileTrace(st, 2, 700);
  const std::vector<TracePoint> expected = {{0, 3, false}, {350, 103}, {699, 53}};
  EXPECT_EQ(trace.points, expected);
  EXPECT_EQ(trace.lo, 3);
  EXPECT_EQ(trace.hi, 103);
}

TEST(GraphReduceTrace, ValuesThatAreNotFiniteAreDrawnFinite) {
  // Absurd but readable coefficients: e x^4 overflows to +inf for large counts,
  // and with f x^5 of the opposite sign the sum is inf - inf.
  SharedState st = TraceState({0, 65535, 1, 65535, 2});
  Set(st.calibration.gCoeff[4], {0, 0, 0, 0, 1e300, 0});
  Set(st.calibration.gCoeff[6], {0, 0, 0, 0, 1e300, -1e300});
  ASSERT_TRUE(std::isinf(LineValue(st, 0, 1)));
  ASSERT_TRUE(std::isnan(LineValue(st, 2, 1)));
  for (const int item : {0, 2}) {
    SCOPED_TRACE(item);
    const ReducedTrace trace = WholeFileTrace(st, item, 700);
    ASSERT_EQ(trace.points.size(), 5u);
    for (const TracePoint& p : trace.points) EXPECT_TRUE(std::isfinite(p.value)) << p.value;
    ASSERT_TRUE(trace.lo && trace.hi);
    EXPECT_TRUE(std::isfinite(*trace.lo));
    EXPECT_TRUE(std::isfinite(*trace.hi));
  }
  EXPECT_EQ(WholeFileTrace(st, 0, 700).points[1].value, 1e300);
  EXPECT_EQ(WholeFileTrace(st, 2, 700).points[1].value, 0);
}

}  // namespace
}  // namespace pindaro
