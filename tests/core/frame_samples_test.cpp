/*
 * Tests how frame payloads become RUDAK samples, in three layers. SamplesOfFrame takes the unit
 * from the source name and a little-endian time from the four bytes after the 03 F0 header. It
 * then keeps each channel's value from its last triplet. The store hands back the samples a load's
 * batch brought with it, and decodes frames appended later only when they are read.
 * HeldRudakSamples carries each unit's channels forward as the shown frame moves, starting over
 * when it steps back or the load changes.
 */
#include "tlm/frame_samples.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/data_batch.h"

namespace pindaro {
namespace {

using Triplet = std::array<std::uint8_t, 3>;  // channel, high byte, low byte

// 03 F0, the time 0x01020304 s, the triplets, then `tail` loose bytes.
ByteString Frame(const std::vector<Triplet>& triplets, std::size_t tail = 0) {
  // The four time bytes are little-endian, so 4, 3, 2, 1 reads as kTime, 0x01020304.
  ByteString b = {3, 0xF0, 4, 3, 2, 1};
  for (const Triplet& t : triplets) b.insert(b.end(), t.begin(), t.end());
  // Fewer than three loose bytes make no triplet; the cases expect them to be ignored.
  b.insert(b.end(), tail, 0xEE);
  return b;
}

constexpr std::int32_t kTime = 0x01020304;

TEST(FrameSamples, EachChannelOfItsUnitByItsLastTriplet) {
  // Values are signed 16 bits, high byte first: FF FE gives -2 and 80 00 gives -32768. Channels
  // past a unit's table (63 for A, 42 for B) are dropped. A payload shorter than six bytes has no
  // time. Channels come out in the order of their last triplets, so 7 comes before 5 in the first
  // case.
  const struct Case {
    const char* what;
    std::string source;
    ByteString payload;
    std::optional<RudakUnit> unit;
    std::optional<std::int32_t> seconds;
    std::vector<RudakSample> channels;
  } cases[] = {
      {"a channel twice: its last triplet, in the order of the last triplets", "RUDAKA",
       Frame({{5, 0x01, 0x02}, {7, 0xFF, 0xFE}, {5, 0x00, 0x09}}, 2), RudakUnit::A, kTime,
       {{7, -2}, {5, 9}}},
      {"A's table ends at 62", "RUDAKA", Frame({{62, 0x80, 0x00}, {63, 0, 1}}), RudakUnit::A, kTime,
       {{62, -32768}}},
      {"B's table ends at 41", "RUDAKB", Frame({{42, 0, 1}, {41, 0x12, 0x34}, {0, 0, 0}}), RudakUnit::B, kTime,
       {{41, 0x1234}, {0, 0}}},
      {"a short frame: neither time nor triplet", "RUDAKA", ByteString{3, 0xF0, 4, 3, 2}, RudakUnit::A,
       std::nullopt, {}},
      {"a time and a loose byte or two", "RUDAKB", Frame({}, 2), RudakUnit::B, kTime, {}},
      {"another source's frame carries no channel", "RUDAK", Frame({{5, 0, 9}}), std::nullopt, kTime, {}},
  };
  for (const Case& c : cases) {
    const FrameSamples s = SamplesOfFrame(c.source, c.payload);
    EXPECT_EQ(s.unit, c.unit) << c.what;
    EXPECT_EQ(s.seconds, c.seconds) << c.what;
    EXPECT_EQ(s.channels, c.channels) << c.what;
  }
}

// A load's samples are read as its worker made them; a frame put in the store
// without them is decoded when read.
TEST(FrameSamples, ALoadsSamplesAreReadAndOthersMadeWhenRead) {
  LoadedData loaded;
  DataBatch batch;
  batch.kind = DataBatch::Kind::CaptureFile;
  // The payload carries 9 on channel 5 but the batch's samples say 77, so reading 77 back proves
  // the worker's samples are used and the frame is not decoded again.
  batch.records.Append(Frame({{5, 0, 9}}));
  batch.sources.Append("RUDAKA");
  batch.samples.Append(FrameSamples{RudakUnit::A, kTime, {{5, 77}}});
  TakeBatch(loaded, std::move(batch));
  loaded.AppendFrame(Frame({{6, 0, 8}}), "RUDAKA");
  // The two trailing nullopts must give the same samples as leaving them out, as frame 1 does.
  loaded.AppendFrame(Frame({{7, 0, 7}}), "RUDAKA", std::nullopt, std::nullopt);
  const std::vector<RudakSample> expected[] = {{{5, 77}}, {{6, 8}}, {{7, 7}}};
  for (std::int64_t k = 0; k < 3; ++k) EXPECT_EQ(*SamplesAt(loaded, k), FrameSamples({RudakUnit::A, kTime, expected[k]})) << k;
  // An index past the last frame gives an empty view, not a failure.
  EXPECT_EQ(*SamplesAt(loaded, 3), FrameSamplesView());
}

// The one sample-and-hold rule: each channel of a unit keeps the value of the
// unit's last frame up to the frame held to that carried it.
TEST(HeldRudakSamples, EachChannelHoldsItsUnitsLastValue) {
  LoadedData loaded;
  loaded.ReplaceRecords(DataKind::Tlm, {}, {}, "pass.kiss");
  const struct {
    const char* source;
    ByteString payload;
  } frames[] = {
      {"RUDAKA", Frame({{5, 0, 1}, {6, 0, 1}})},  // 0
      {"RUDAKB", Frame({{5, 0, 2}})},             // 1
      {"OTHER", Frame({{5, 0, 3}})},              // 2
      {"RUDAKA", Frame({{6, 0, 4}})},             // 3: without 5
      {"RUDAKA", Frame({{5, 0, 5}, {5, 0, 6}})},  // 4
      {"RUDAKB", ByteString{3, 0xF0}},            // 5: B without channels or time
  };
  for (const auto& f : frames) loaded.AppendFrame(f.payload, f.source);
  struct Held {
    std::int16_t raw;
    std::int64_t from;
  };
  using H = std::optional<Held>;
  // Each step names the frame held up to, the expected holding of A5, A6 and B5 with the frame
  // each came from, and each unit's newest frame, which is -1 before any frame of that unit.
  const struct Step {
    std::int64_t upTo;
    H a5, a6, b5;
    std::int64_t newestA, newestB;
  } steps[] = {
      {0, Held{1, 0}, Held{1, 0}, std::nullopt, 0, -1},
      {2, Held{1, 0}, Held{1, 0}, Held{2, 1}, 0, 1},
      {3, Held{1, 0}, Held{4, 3}, Held{2, 1}, 3, 1},
      {5, Held{6, 4}, Held{4, 3}, Held{2, 1}, 4, 5},
      {1, Held{1, 0}, Held{1, 0}, Held{2, 1}, 0, 1},  // back: held anew
      {4, Held{6, 4}, Held{4, 3}, Held{2, 1}, 4, 1},
  };
  HeldRudakSamples held;
  const auto expect = [](const std::optional<HeldSample>& got, const H& want, const std::string& what) {
    ASSERT_EQ(got.has_value(), want.has_value()) << what;
    if (!want) return;
    EXPECT_EQ(got->sample.raw, want->raw) << what;
    EXPECT_EQ(got->from.index, want->from) << what;
  };
  for (const Step& s : steps) {
    held.UpTo(loaded, s.upTo);
    const std::string at = " up to " + std::to_string(s.upTo);
    expect(held.Of(RudakUnit::A, 5), s.a5, "A5" + at);
    expect(held.Of(RudakUnit::A, 6), s.a6, "A6" + at);
    expect(held.Of(RudakUnit::B, 5), s.b5, "B5" + at);
    EXPECT_EQ(held.Newest(RudakUnit::A).index, s.newestA) << at;
    EXPECT_EQ(held.Newest(RudakUnit::B).index, s.newestB) << at;
  }
  EXPECT_EQ(held.Newest(RudakUnit::A).seconds, kTime);
  // A jump beyond the scan back holds only what the frames scanned carry.
  held.UpTo(loaded, 0);
  // The third argument bounds the scan back. A6 (carried only by frame 3) and B5 (frame 1) are
  // lost while A5 from frame 4 is kept, so frame 3 and earlier are not scanned.
  held.UpTo(loaded, 5, 2);
  expect(held.Of(RudakUnit::A, 6), H{}, "A6 after a jump");
  expect(held.Of(RudakUnit::B, 5), H{}, "B5 after a jump");
  expect(held.Of(RudakUnit::A, 5), Held{6, 4}, "A5 after a jump");
  EXPECT_EQ(held.Newest(RudakUnit::B).index, 5);
  // Another load of as many frames is held anew.
  loaded.ReplaceRecords(DataKind::Tlm, {}, {}, "other.kiss");
  // The same frame count under a new file name must not reuse old holdings: A6 vanishes and B9
  // comes from frame 5.
  for (int k = 0; k < 6; ++k) loaded.AppendFrame(Frame({{9, 0, 9}}), "RUDAKB");
  held.UpTo(loaded, 5);
  expect(held.Of(RudakUnit::A, 6), H{}, "A6 of another load");
  expect(held.Of(RudakUnit::B, 9), Held{9, 5}, "B9 of another load");
}

}  // namespace
}  // namespace pindaro
