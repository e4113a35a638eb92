// What the History window reads for a view, on a real SQLite archive: the
// level a view's width calls for, and buckets' lowest and highest values
// against the single samples they stand for.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <variant>

#include "archive/bucket_values.h"
#include "archive/sqlite_archive.h"
#include "history/history_span.h"
#include "history/history_view.h"
#include "test_files.h"

namespace pindaro {
namespace {

constexpr std::int64_t kStart = 1767225600;  // 2026-01-01T00:00:00Z, a whole day
constexpr int kRecords = 36000;              // one a second: more than one view reads singly

struct HistoryViewTest : testing::TempDirTest {
  std::unique_ptr<ArchiveStore> store;
  Calibration calibration;

  void SetUp() override {
    TempDirTest::SetUp();
    auto opened = OpenSqliteArchive((dir_ / "a.sqlite").string());
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArchiveStore>>(opened));
    store = std::get<std::unique_ptr<ArchiveStore>>(std::move(opened));
    // Channel 1: the count halved.
    calibration.gCoeffLoaded = true;
    calibration.gCoeffCount = 2;
    calibration.gCoeff[1].CoefB = 0.5;
    const std::uint8_t ids[] = {0, 1};
    ASSERT_FALSE(store->Begin());
    const std::int64_t source = std::get<std::int64_t>(store->Source(ArchiveSourceKind::Wod, "/d/a.wod", 0));
    for (int k = 0; k < kRecords; ++k) {
      // A saw tooth of 997 s against 1800-s buckets: each bucket's ends differ.
      const int count = (k * 7) % 997;
      const std::uint8_t counts[] = {0, 0, static_cast<std::uint8_t>(count & 0xFF),
                                     static_cast<std::uint8_t>(count >> 8)};
      ASSERT_TRUE(std::holds_alternative<ArchiveAdded>(
          store->AddWodRecord(source, kStart + k, ByteView(ids, 2), ByteView(counts, 4))));
    }
    ASSERT_FALSE(store->Commit());
  }

  HistoryView Read(std::int64_t first, std::int64_t last) {
    HistoryRequest request{{ChannelKey{LimitSource::Wod, 1}}, {first, last}, 651};
    BucketValues values(calibration);
    HistoryView view = ReadHistoryView(*store, values, calibration, request);
    EXPECT_FALSE(view.error) << *view.error;
    return view;
  }
};

TEST(HistoryBucketWidth, TheWidestThatGivesEachColumnItsOwn) {
  struct Case {
    std::int64_t span;
    std::int64_t width;
  };
  const Case cases[] = {
      {2 * 3600, 1800},             // narrower than a bucket a column: the finest kept
      {651 * 1800, 1800},           // exactly one 30-min bucket a column
      {651 * 21600 - 1, 1800},      // just under a 6-h bucket a column
      {651 * 21600, 21600},         // exactly one
      {365 * 86400, 21600},         // a year: 13 h a column
      {10LL * 365 * 86400, 86400},  // ten years
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryBucketWidth({kStart, kStart + c.span}, 651), c.width) << c.span << " s";
}

// The spans end now, or at what is kept: the last pass is the capture,
// frame archive or live pass that ends latest, whatever WOD file ends later.
TEST(HistoryRangeOf, EachChoice) {
  const auto source = [](ArchiveSourceKind kind, std::int64_t first, std::int64_t last) {
    ArchiveSourceSummary s;
    s.kind = kind;
    s.first = first;
    s.last = last;
    return s;
  };
  const std::vector<ArchiveSourceSummary> kept = {
      source(ArchiveSourceKind::Capture, 1000, 1600), source(ArchiveSourceKind::Live, 5000, 5400),
      source(ArchiveSourceKind::FrameArchive, 3000, 3300), source(ArchiveSourceKind::Wod, 200, 9000)};
  using C = HistorySpanChoice;
  constexpr std::int64_t now = 100 * 86400;
  EXPECT_EQ(HistoryRangeOf(C::LastPass, now, kept), (HistoryRange{5000, 5400}));
  EXPECT_EQ(HistoryRangeOf(C::Everything, now, kept), (HistoryRange{200, 9000}));
  EXPECT_EQ(HistoryRangeOf(C::Day, now, kept), (HistoryRange{now - 86400, now}));
  EXPECT_EQ(HistoryRangeOf(C::Week, now, kept), (HistoryRange{now - 7 * 86400, now}));
  EXPECT_EQ(HistoryRangeOf(C::Month, now, kept), (HistoryRange{now - 30 * 86400, now}));
  EXPECT_EQ(HistoryRangeOf(C::Year, now, kept), (HistoryRange{now - 365 * 86400, now}));
  EXPECT_EQ(HistoryRangeOf(C::FromTo, now, kept, HistoryRange{10, 20}), (HistoryRange{10, 20}));
  EXPECT_FALSE(HistoryRangeOf(C::FromTo, now, kept, HistoryRange{20, 10}));
  EXPECT_FALSE(HistoryRangeOf(C::LastPass, now, {kept[3]})) << "a WOD file is no pass";
  EXPECT_FALSE(HistoryRangeOf(C::Everything, now, {}));
}

// Zoomed out over every record, the view holds too many to read singly: each
// bucket's two points are the lowest and highest of the records in it, as
// the records read zoomed in give them.
TEST_F(HistoryViewTest, ZoomedOutBucketsHoldTheSamplesRange) {
  const HistoryView wide = Read(kStart, kStart + kRecords - 1);
  ASSERT_EQ(wide.bucketWidth, 1800);
  const TimeSeries& buckets = wide.series[0];
  ASSERT_EQ(buckets.size(), 2u * (kRecords / 1800));
  for (std::size_t b = 0; b < buckets.size(); b += 2) {
    const std::int64_t start = wide.items[static_cast<std::size_t>(buckets.Item(b))].time;
    const HistoryView narrow = Read(start, start + 1799);
    ASSERT_EQ(narrow.bucketWidth, 0) << "a bucket's records are read singly";
    const TimeSeries& samples = narrow.series[0];
    double lo = 1e300, hi = -1e300;
    for (std::size_t k = samples.LowerBound(static_cast<double>(start)); k < samples.UpperBound(start + 1799.0); ++k) {
      lo = std::min(lo, samples.y[k]);
      hi = std::max(hi, samples.y[k]);
    }
    EXPECT_EQ(buckets.y[b], lo) << "bucket from " << start;
    EXPECT_EQ(buckets.y[b + 1], hi) << "bucket from " << start;
  }
}

// Zoomed in to an hour, every record in it is a point at its own time, and a
// stretch either side is read for the pan to come.
TEST_F(HistoryViewTest, ZoomedInEveryRecordIsAPoint) {
  const HistoryView view = Read(kStart + 7200, kStart + 10800);
  EXPECT_EQ(view.bucketWidth, 0);
  const TimeSeries& series = view.series[0];
  ASSERT_EQ(series.size(), 7201u);
  for (std::size_t k = 0; k < series.size(); ++k) {
    const auto time = static_cast<std::int64_t>(series.x[k]);
    ASSERT_EQ(time, kStart + 5400 + static_cast<std::int64_t>(k));
    ASSERT_EQ(series.y[k], ((time - kStart) * 7 % 997) * 0.5);
  }
}

}  // namespace
}  // namespace pindaro
