// A kept frame found again in its capture once the capture is loaded: by its
// body, whatever else the capture holds.
#include <gtest/gtest.h>

#include "history/kept_item.h"
#include "tlm_frames.h"

namespace pindaro {
namespace {

using testing::RudakPayload;
using testing::TlmiFrame;

TEST(KeptItemIndex, AFrameByItsBodyInTheLoadedCapture) {
  LoadedData loaded;
  RecordStore frames;
  LineList sources;
  const ByteString bodies[] = {RudakPayload(100, {{1, 0, 5}}), RudakPayload(100, {{1, 0, 6}}),
                               RudakPayload(160, {{2, 0, 7}})};
  for (const ByteString& body : bodies) {
    frames.Append(body);
    sources.Append("RUDAKA");
  }
  loaded.ReplaceRecords(DataKind::Tlm, std::move(frames), std::move(sources), "/d/pass.kiss");
  KeptItem item{ArchiveSourceKind::Capture, "/d/pass.kiss", 100, TlmiFrame("RUDAKA", bodies[1])};
  // The second of two frames of one time.
  EXPECT_EQ(KeptItemIndex(loaded, item), 1);
  item.bytes = TlmiFrame("RUDAKA", RudakPayload(100, {{1, 0, 9}}));
  EXPECT_EQ(KeptItemIndex(loaded, item), std::nullopt) << "a frame the capture no longer holds";
  item.kind = ArchiveSourceKind::Wod;
  item.bytes = TlmiFrame("RUDAKA", bodies[1]);
  EXPECT_EQ(KeptItemIndex(loaded, item), std::nullopt) << "a WOD record is not looked for among frames";
}

// A pass heard live is opened from the capture it was recorded into; any file
// gone from its place is said so.
TEST(KeptItemRefusal, APassHeardLiveOpensFromItsCapture) {
  const KeptItem live{ArchiveSourceKind::Live, "/d/pass-20261214-031209Z.kiss", 100, {}};
  EXPECT_EQ(KeptItemRefusal(live, true), std::nullopt);
  EXPECT_EQ(KeptItemRefusal(live, false), "The file /d/pass-20261214-031209Z.kiss is no longer there: the archive "
                                          "keeps its values, not the file itself.");
}

}  // namespace
}  // namespace pindaro
