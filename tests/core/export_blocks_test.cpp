// The export formats its lines in blocks on several cores: whatever the
// number of blocks, the file must read as if written one line at a time.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "big_text.h"
#include "calibration/conversion.h"
#include "core/text.h"
#include "export/export_writer.h"
#include "test_files.h"
#include "wod/wod_csv.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::SameText;
using testing::Slurp;

// 30 positions over ids that exercise every kind of row: polynomials of every
// degree, the dual-range channel 28 with its other channel two positions on,
// a blank row, and ids outside the table. Records of random counts.
SharedState ManyRecords(std::int32_t records, const std::string& path) {
  SharedState st;
  st.loaded.gDataLoaded = true;
  st.loaded.gLoadedKind = DataKind::Wod;
  st.loaded.gInputFileName = path;
  st.loaded.gStartTime = 25569 + 90010.0 / 86400;
  st.loaded.gCollInterval = 7;
  const std::vector<int> ids = {0,  1,  2,  28, 4,  30, 6,  7,  8,  9,  10,  11,  12,  13, 14,
                                15, 16, 17, 18, 19, 20, 21, 22, 23, 99, 101, 150, 255, 5,  3};
  st.loaded.gNumChannels = static_cast<std::int16_t>(ids.size());
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> coef(-2.0, 2.0);
  for (int row = 0; row < 100; ++row) {
    if (row == 99) continue;  // blank
    CoeffRecord& c = st.calibration.gCoeff[static_cast<std::size_t>(row)];
    c.Description = "Ch " + std::to_string(row);
    c.CoefA = coef(rng) * 100;
    c.CoefB = coef(rng) / 10;
    if (row % 2) c.CoefC = coef(rng) * 1e-6;
    if (row % 3 == 0) c.CoefD = coef(rng) * 1e-11;
    if (row % 5 == 0) c.CoefE = coef(rng) * 1e-16, c.CoefF = coef(rng) * 1e-21;
  }
  st.calibration.gCoeffAlt[0].CoefA = 1.5, st.calibration.gCoeffAlt[0].CoefB = 0.25;
  st.calibration.gCoeffAlt[1].CoefA = -3.25, st.calibration.gCoeffAlt[1].CoefB = 0.0005;
  for (std::size_t p = 1; p <= ids.size(); ++p) {
    st.loaded.gChannelIds[p] = static_cast<std::int16_t>(ids[p - 1]);
    st.loaded.gChannelHex[p] = HexText(static_cast<std::uint32_t>(ids[p - 1]));
  }
  ByteString bytes(2 * ids.size() * static_cast<std::size_t>(records));
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(rng));
  st.loaded.gRecords = RecordStore::FixedLength(std::move(bytes), 2 * ids.size());
  return st;
}

// The record lines as a loop over records and positions builds them.
std::string LinesOneByOne(const SharedState& st) {
  std::string out;
  for (std::int32_t k = 0; k < st.loaded.gRecordCount(); ++k) {
    AppendDateMDY(out, WodRecordTime(st.loaded.gStartTime, st.loaded.gCollInterval, k));
    for (int p = 1; p <= st.loaded.gNumChannels; ++p) {
      out += ',';
      char buf[kMaxStrForm];
      out.append(buf, WriteStrForm(buf, ConvertWodPosition(st, st.loaded.Record(k), p)));
    }
    out += "\r\n";
  }
  return out;
}

class ExportBlocksTest : public testing::TempDirTest {};

TEST_F(ExportBlocksTest, ManyBlocksReadAsOneLineAtATime) {
  // From a single record to more than ten blocks of lines.
  for (const std::int32_t records : {1, 2, 11'000, 150'000}) {
    SCOPED_TRACE(records);
    const std::string path = (dir_ / ("many" + std::to_string(records) + ".wod")).string();
    const SharedState st = ManyRecords(records, path);
    const std::string lines = LinesOneByOne(st);
    const std::string text = WodCsvText(st);
    ASSERT_GE(text.size(), lines.size() + 2);
    EXPECT_TRUE(SameText(std::string_view(text).substr(text.size() - lines.size() - 2), lines + "\r\n"));

    std::vector<std::int32_t> reported;
    ASSERT_FALSE(WriteWodCsv(st, WodCsvPath(path), [&](std::int32_t k) { reported.push_back(k); }));
    EXPECT_TRUE(SameText(Slurp(path + ".csv"), text));
    // The counter goes up by one for every record, in order.
    ASSERT_EQ(reported.size(), static_cast<std::size_t>(records));
    for (std::size_t i = 0; i < reported.size(); ++i) ASSERT_EQ(reported[i], static_cast<std::int32_t>(i + 1));
  }
}

// The writer knows no format: whatever text a maker gives its records comes
// out in record order, between the heading and the ending, over any number of
// blocks.
TEST_F(ExportBlocksTest, AnyRecordTextIsWrittenInOrder) {
  for (const std::int32_t records : {0, 1, 100'000}) {
    SCOPED_TRACE(records);
    ExportContent content;
    content.heading = "heading\r";
    content.recordCount = records;
    content.maxRecordBytes = 1024;  // some 16,000 records a block
    content.records = [](char* out, std::int32_t from, std::int32_t to) {
      for (std::int32_t k = from; k < to; ++k) {
        out = std::to_chars(out, out + 11, k).ptr;
        *out++ = '\n';
      }
      return out;
    };
    content.ending = "ending";
    std::string expected = content.heading;
    for (std::int32_t k = 0; k < records; ++k) expected += std::to_string(k) + "\n";
    expected += content.ending;
    EXPECT_TRUE(SameText(ExportText(content), expected));

    const std::string path = (dir_ / "records.txt").string();
    std::int32_t reported = 0;
    ASSERT_FALSE(WriteExport(path, content, {.onRecord = [&](std::int32_t k) { reported = k; }, .onTempFile = {}}));
    EXPECT_TRUE(SameText(Slurp(path), expected));
    EXPECT_EQ(reported, records);
  }
  // A file that may not be written is an open error, named by its path.
  const auto refused = WriteExport(dir_.string(), ExportContent{});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, ExportErrorKind::Open);
  EXPECT_EQ(refused->path, dir_.string());
}

}  // namespace
}  // namespace pindaro
