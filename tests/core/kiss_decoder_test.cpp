// The decoder fed in pieces, as a live link delivers the bytes, finds what the
// file reader finds in the same bytes, wherever the pieces break.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"
#include "tlm/capture_reader.h"
#include "tlm/kiss_decoder.h"

namespace pindaro {
namespace {

struct Decoded {
  CaptureFile file;
  std::vector<std::pair<std::size_t, bool>> listed;  // what the per-frame hook saw
};

Decoded FeedInPieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
  Decoded d;
  KissDecoder decoder(d.file, [&d](std::size_t line, bool stored) { d.listed.emplace_back(line, stored); });
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    decoder.Feed(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, cut - at));
    at = cut;
  }
  decoder.Feed(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, bytes.size() - at));
  return d;
}

void ExpectSame(const Decoded& d, const CaptureFile& whole) {
  EXPECT_EQ(d.file.lines, whole.lines);
  EXPECT_EQ(d.file.sources, whole.sources);
  ASSERT_EQ(d.file.records.size(), whole.records.size());
  for (std::size_t k = 0; k < whole.records.size(); ++k) {
    EXPECT_TRUE(std::ranges::equal(d.file.records[k], whole.records[k])) << k;
  }
  EXPECT_EQ(d.file.framesRead, whole.framesRead);
  EXPECT_EQ(d.file.malformed, whole.malformed);
}

TEST(KissDecoder, PiecesFindWhatTheFileReaderFinds) {
  const std::string bytes = testing::Slurp(std::filesystem::path(PINDARO_TEST_DATA_DIR) / "capture-b.kiss");
  const CaptureResult whole =
      ParseCaptureBytes(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(whole.ok());

  // Every place one cut can fall: next to each FEND and FESC, inside each
  // escape pair and each address.
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    ExpectSame(FeedInPieces(bytes, {cut}), whole.file);
  }
  // A byte at a time.
  std::vector<std::size_t> everyByte;
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) everyByte.push_back(cut);
  const Decoded single = FeedInPieces(bytes, everyByte);
  ExpectSame(single, whole.file);

  // The hook names each listed line once, in order, and says which were stored.
  ASSERT_EQ(single.listed.size(), whole.file.lines.size());
  std::size_t stored = 0;
  for (std::size_t k = 0; k < single.listed.size(); ++k) {
    EXPECT_EQ(single.listed[k].first, k);
    stored += single.listed[k].second ? 1 : 0;
  }
  EXPECT_EQ(stored, whole.file.sources.size());
}

}  // namespace
}  // namespace pindaro
