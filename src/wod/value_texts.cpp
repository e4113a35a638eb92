/*
 * Keeps, per coefficient row and raw count, the finished field text of one value and hands it out
 * again by a copy. PositionTexts builds one CountTexts table per distinct coefficient row, plus a
 * low and a high table for the dual-range channel, and walks each record through them.
 * CountTexts::Write serves a field from its slot when one is published and otherwise calls Make.
 * Make converts the count, writes the field, and then publishes it into a page that PageFor
 * allocates lazily against the shared TextPageBudget. A budget that runs out only stops fields
 * from being kept; output stays the same.
 */
#include "wod/value_texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "calibration/conversion.h"
#include "core/text.h"
#include "export/finite_values.h"

namespace pindaro {
namespace {

// The count whose low byte is at `p`, in one load.
inline std::uint32_t CountAt(const std::uint8_t* p) {
  // Little-endian on every host: bytes 0x34, 0x12 give 0x1234. The swap on a big-endian host keeps
  // that reading.
  std::uint16_t count;
  std::memcpy(&count, p, 2);
  if constexpr (std::endian::native == std::endian::big) count = static_cast<std::uint16_t>(count << 8 | count >> 8);
  return count;
}

constexpr std::uint8_t LowByte(std::uint32_t count) { return static_cast<std::uint8_t>(count & 0xFF); }
constexpr std::uint8_t HighByte(std::uint32_t count) { return static_cast<std::uint8_t>(count >> 8); }

// What makes two rows convert alike: the bits of their six coefficients (so
// 0 and -0 stay apart), or lying outside the table, where every value is 0.
struct RowKey {
  bool outside;
  std::array<std::uint64_t, 6> bits;
  bool operator==(const RowKey&) const = default;
};

// Every id outside the table gets the same key with zeroed bits, so all such positions share one
// table.
RowKey KeyOf(const Calibration& calibration, int id) {
  if (id < 0 || id >= Calibration::kCoeffRows) return {true, {}};
  const CoeffRecord& r = calibration.gCoeff[static_cast<std::size_t>(id)];
  return {false,
          {std::bit_cast<std::uint64_t>(r.CoefA), std::bit_cast<std::uint64_t>(r.CoefB),
           std::bit_cast<std::uint64_t>(r.CoefC), std::bit_cast<std::uint64_t>(r.CoefD),
           std::bit_cast<std::uint64_t>(r.CoefE), std::bit_cast<std::uint64_t>(r.CoefF)}};
}

}  // namespace

CountTexts::Slot CountTexts::kNoPage[kPageSlots];

CountTexts::CountTexts(const Calibration& calibration, int row, bool dual, TextPageBudget& budget)
    : calibration_(calibration), row_(row), dual_(dual), budget_(budget) {
  // Relaxed stores are enough here because no other thread can see the table before construction
  // ends.
  for (std::atomic<Slot*>& page : pages_) page.store(kNoPage, std::memory_order_relaxed);
}

CountTexts::~CountTexts() {
  for (std::atomic<Slot*>& page : pages_) {
    Slot* made = page.load(std::memory_order_relaxed);
    // kNoPage is static and shared, so only pages made by PageFor are freed.
    if (made != kNoPage) delete[] made;
  }
}

CountTexts::Slot* CountTexts::PageFor(std::uint32_t count) const {
  std::atomic<Slot*>& entry = pages_[count >> kPageBits];
  Slot* page = entry.load(std::memory_order_acquire);
  if (page != kNoPage) return page;
  // With the budget spent, nullptr tells Make to return the text without keeping it.
  if (!budget_.Take()) return nullptr;
  // Value-initialised: every length 0, nothing made yet.
  Slot* fresh = new Slot[kPageSlots]();
  // On failure, `page` now holds the winner's page, which is never kNoPage. The fresh page and its
  // budget unit go back.
  if (entry.compare_exchange_strong(page, fresh, std::memory_order_acq_rel, std::memory_order_acquire)) return fresh;
  // Another thread put its page in first.
  delete[] fresh;
  budget_.Give();
  return page;
}

char* CountTexts::Make(char* out, std::uint32_t count, std::uint32_t other) const {
  double value = 0;
  if (dual_) {
    ConvertDualRangeChannel(calibration_, row_, value, LowByte(count), HighByte(count), LowByte(other),
                            HighByte(other));
  } else {
    // The throw comes before anything is written, so no partial field reaches `out`.
    ConvertWodChannel(calibration_, row_, value, LowByte(count), HighByte(count));
  }
  // Only finite fields are ever kept, so the fast path never needs the test.
  if (!std::isfinite(value)) throw NonFiniteValueError();
  *out = ',';
  char* const end = WriteStrForm(out + 1, value);
  Slot* page = PageFor(count);
  if (page == nullptr) return end;
  Slot& slot = page[count & (kPageSlots - 1)];
  // A nonzero length means another thread already published this field or marked it too long, so
  // the slot is left as it is.
  if (LengthOf(slot.tail.load(std::memory_order_relaxed)) != 0) return end;
  // The length counts the comma: a text "12.5" gives the field ",12.5" and a length of 5.
  const auto length = static_cast<unsigned>(end - out);
  std::array<char, 16> field{};
  if (length <= kSlotText) {
    std::memcpy(field.data(), out, length);
    field[15] = static_cast<char>(length);
  } else {
    // Marked, so that no thread tries to keep it again.
    field[15] = static_cast<char>(kTooLong);
  }
  std::uint64_t head = 0, tail = 0;
  std::memcpy(&head, field.data(), 8);
  std::memcpy(&tail, field.data() + 8, 8);
  // Head is stored before the release store of tail. A reader that acquires tail and sees a length
  // therefore also sees the head; the reverse order could pair a length with stale head bytes.
  slot.head.store(head, std::memory_order_relaxed);
  slot.tail.store(tail, std::memory_order_release);
  return end;
}

PositionTexts::PositionTexts(const SharedState& state, std::int64_t pages)
    : calibration_(state.calibration), budget_(pages) {
  const int n = std::clamp<int>(state.loaded.gNumChannels, 0, LoadedData::kMaxChannels);
  std::vector<std::pair<RowKey, const CountTexts*>> rows;
  const CountTexts* dualLow = nullptr;
  const auto add = [this](int id, bool dual) {
    tables_.push_back(std::make_unique<CountTexts>(calibration_, id, dual, budget_));
    return tables_.back().get();
  };
  texts_.reserve(static_cast<std::size_t>(n));
  // Channel ids are indexed from 1, matching the file's positions.
  for (int p = 1; p <= n; ++p) {
    const int id = state.loaded.gChannelIds[static_cast<std::size_t>(p)];
    if (id == kDualRangeChannel) {
      // Every dual-range position reads the same rows, and so shares two tables.
      if (dualLow == nullptr) {
        dualLow = add(id, true);
        dualHigh_ = add(id, true);
        // One flag per possible count of the position two later, all starting at 0 (not yet
        // known).
        highRange_.reset(new std::atomic<std::uint8_t>[65536]());
      }
      stops_.push_back(texts_.size());
      texts_.push_back(dualLow);
      continue;
    }
    const RowKey key = KeyOf(calibration_, id);
    auto same = std::find_if(rows.begin(), rows.end(), [&key](const auto& r) { return r.first == key; });
    if (same == rows.end()) same = rows.insert(rows.end(), {key, add(id, false)});
    texts_.push_back(same->second);
  }
  // The final stop equals size(). For ids [A, dual, A] this gives texts_ [A, low, A] and stops_
  // [1, 3].
  stops_.push_back(texts_.size());
}

PositionTexts::~PositionTexts() = default;

char* PositionTexts::WriteRecord(char* out, ByteView record) const {
  const std::uint8_t* bytes = record.data();
  const CountTexts* const* texts = texts_.data();
  std::size_t i = 0;
  for (const std::size_t stop : stops_) {
    // Positions before the next stop are plain. Position i's count starts at byte 2*i.
    for (; i < stop; ++i) out = texts[i]->Write(out, CountAt(bytes + 2 * i));
    if (i == texts_.size()) break;
    // With stops_ [1, 3]: position 0 is plain, position 1 goes through WriteDual, position 2 is
    // plain, and then i equals 3 and the loop breaks.
    out = WriteDual(out, i++, record);
  }
  return out;
}

bool PositionTexts::HighRange(std::uint32_t other) const {
  std::atomic<std::uint8_t>& known = highRange_[other];
  std::uint8_t range = known.load(std::memory_order_relaxed);
  if (range == 0) {
    range = DualRangeSwitched(calibration_, kDualRangeChannel, LowByte(other), HighByte(other)) ? 2 : 1;
    // Threads racing here compute the same code, so relaxed stores of it cannot disagree.
    known.store(range, std::memory_order_relaxed);
  }
  return range == 2;
}

char* PositionTexts::WriteDual(char* out, std::size_t i, ByteView record) const {
  const std::uint32_t count = record[2 * i + 1] * 256u + record[2 * i];
  // The position two later may lie past the record's channels; its bytes then read as 0.
  const std::uint32_t other = ByteAt(record, 2 * i + 6) * 256u + ByteAt(record, 2 * i + 5);
  // The high-range table is picked by `other`; otherwise the position's own (low) table is used.
  return (HighRange(other) ? dualHigh_ : texts_[i])->Write(out, count, other);
}

NonFiniteValue WodNonFiniteValue(const LoadedData& loaded, std::int64_t k, int position, double value) {
  const ByteView record = loaded.Record(k);
  const auto p = static_cast<std::size_t>(position);
  // The record number is shown from 1, and the channel is shown as its hex name where the table
  // has one.
  return NonFiniteValue{.recordWord = "record",
                        .record = k + 1,
                        .channel = p < loaded.gChannelHex.size() ? loaded.gChannelHex[p] : std::to_string(position),
                        .raw = ByteAt(record, 2 * p) * 256 + ByteAt(record, 2 * p - 1),
                        .value = value};
}

}  // namespace pindaro
