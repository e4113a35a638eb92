// The texts of the channel values of the comma-delimited export, kept as they
// are first made. A value's text depends only on its coefficient row and its
// raw count, and a pass reads the same few thousand counts over and over, so
// after the first records a value costs a copy instead of a polynomial, a
// rounding and a rendering.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/shared_state.h"
#include "export/finite_values.h"

namespace pindaro {

// How many 4 KiB pages of texts the tables of one export may take between
// them; texts past that are made each time, as if there were no table.
class TextPageBudget {
 public:
  explicit TextPageBudget(std::int64_t pages) : left_(pages) {}
  bool Take() {
    if (left_.fetch_sub(1, std::memory_order_relaxed) > 0) return true;
    left_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  void Give() { left_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> left_;
};

// The field of one value routine for each raw count 0..65535 (a comma, then
// the value's text), filled in as the counts are met. Several threads may
// write with one table at once: a field is published by its last word, which
// holds its length, so a reader sees either nothing (and makes the field
// itself, to the same bytes) or all of it.
class CountTexts {
 public:
  // ConvertDualRangeChannel's texts, for one of its two ranges, when `dual`;
  // ConvertWodChannel's for `row` otherwise.
  CountTexts(const Calibration& calibration, int row, bool dual, TextPageBudget& budget);
  ~CountTexts();
  CountTexts(const CountTexts&) = delete;
  CountTexts& operator=(const CountTexts&) = delete;

  // Writes the field of `count` at `out`, which has room for 1 + kMaxStrForm
  // bytes, and returns its end. `other` is the count of the position two
  // later, which only the dual-range texts read, and only when a field is
  // made: a table holds the fields of one range, so `other` must select it.
  // A value that is no finite number throws a bare NonFiniteValueError
  // (export/finite_values.h), for the caller that knows the record to complete.
  char* Write(char* out, std::uint32_t count, std::uint32_t other = 0) const {
    const Slot& slot = pages_[count >> kPageBits].load(std::memory_order_acquire)[count & (kPageSlots - 1)];
    const std::uint64_t tail = slot.tail.load(std::memory_order_acquire);
    const unsigned length = LengthOf(tail);
    if (length - 1 < kSlotText) [[likely]] {
      // All 16 bytes at once: the bytes past the field fall in the room the
      // caller gave, and the next field overwrites them.
      const std::uint64_t head = slot.head.load(std::memory_order_relaxed);
      std::memcpy(out, &head, 8);
      std::memcpy(out + 8, &tail, 8);
      return out + length;
    }
    return Make(out, count, other);
  }

 private:
  // 15 bytes of field and its length: the comma and the text of every value
  // below 10^8 in magnitude (a sign, eight digits, the point and four
  // decimals) fit; longer ones are made each time.
  struct Slot {
    std::atomic<std::uint64_t> head;  // field bytes 0..7
    std::atomic<std::uint64_t> tail;  // field bytes 8..14, then the length
  };
  static constexpr unsigned kSlotText = 15;
  static constexpr unsigned kTooLong = 0xFF;
  static constexpr int kPageBits = 8;
  static constexpr std::uint32_t kPageSlots = 1u << kPageBits;  // 4 KiB
  static constexpr std::uint32_t kPages = 65536 / kPageSlots;

  static unsigned LengthOf(std::uint64_t tail) {
    if constexpr (std::endian::native == std::endian::little) return static_cast<unsigned>(tail >> 56);
    return static_cast<unsigned>(tail & 0xFF);
  }
  char* Make(char* out, std::uint32_t count, std::uint32_t other) const;
  Slot* PageFor(std::uint32_t count) const;

  // Pages not made yet all point at one page of empty slots, never written,
  // so that a lookup needs no test of its own for them.
  static Slot kNoPage[kPageSlots];

  const Calibration& calibration_;
  int row_;
  bool dual_;
  TextPageBudget& budget_;
  mutable std::atomic<Slot*> pages_[kPages];
};

// The fields of every channel position of the loaded WOD file; positions
// whose rows hold the same coefficients share one table.
class PositionTexts {
 public:
  // 16 MiB: the 4096 fields of a 12-bit channel take 16 pages, so this holds
  // every channel of such a file twice over, and 16 channels of any counts.
  static constexpr std::int64_t kDefaultPages = 4096;

  explicit PositionTexts(const SharedState& state, std::int64_t pages = kDefaultPages);
  ~PositionTexts();
  PositionTexts(const PositionTexts&) = delete;
  PositionTexts& operator=(const PositionTexts&) = delete;

  std::size_t size() const { return texts_.size(); }

  // Writes, for every position p in order, a comma and the Str form of
  // ConvertWodPosition(state, record, p); `record` holds at least the bytes
  // of every position, and `out` has room for 1 + kMaxStrForm bytes a
  // position. Returns the end; throws as CountTexts::Write does.
  char* WriteRecord(char* out, ByteView record) const;

 private:
  char* WriteDual(char* out, std::size_t i, ByteView record) const;
  bool HighRange(std::uint32_t other) const;

  const Calibration& calibration_;
  TextPageBudget budget_;
  std::vector<std::unique_ptr<CountTexts>> tables_;
  // Each position's table; for a dual-range position, that of its low range.
  std::vector<const CountTexts*> texts_;
  const CountTexts* dualHigh_ = nullptr;
  // The dual-range positions in order, then size(): where the plain runs stop.
  std::vector<std::size_t> stops_;
  // Whether each count of the position two later selects the high range:
  // 0 not yet known, 1 no, 2 yes. Made only for a file with that channel.
  std::unique_ptr<std::atomic<std::uint8_t>[]> highRange_;
};

// Channel position `position` (1-based) of WOD record k (0-based), whose
// value came out as `value`, as the WOD exports name it.
NonFiniteValue WodNonFiniteValue(const LoadedData& loaded, std::int64_t k, int position, double value);

}  // namespace pindaro
