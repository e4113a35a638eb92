// The records of a loaded data file, held in one block of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pindaro {

using ByteString = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// WOD records all have the same length and are kept in one contiguous block;
// TLM frames vary in length and carry offsets. A store keeps the layout it was
// made with: a WOD load makes it whole from its records, a capture load or a
// link begins it empty and appends. Frames appended one by one go into blocks
// that are filled and never grown, so a store that grows for hours (a pass
// listened to) never stops to copy what it holds. Nothing outside a record is
// ever handed out.
class RecordStore {
 public:
  RecordStore() = default;
  // Fixed-length records: `bytes` holds count * recordLength bytes. The store
  // holds these records and no others: nothing is appended to it.
  static RecordStore FixedLength(ByteString bytes, std::size_t recordLength);
  // Records of any length, appended one by one to a store begun empty; a
  // store made by FixedLength refuses them with std::logic_error.
  void Append(ByteView record);
  // Room for `bytes` bytes in up to `records` records of any length, taken
  // once, so that a load whose size is known up front never copies what it has
  // stored in order to grow. Pages the records never reach are never touched.
  void Reserve(std::size_t bytes, std::size_t records);

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  ByteView operator[](std::size_t k) const;  // empty view for k >= size()
  std::size_t TotalBytes() const { return total_; }

 private:
  // The records' bytes, one after another; a record never spans two blocks.
  // Block b holds the bytes from offset starts_[b] of that sequence on.
  std::vector<ByteString> blocks_;
  std::vector<std::uint64_t> starts_;
  std::uint64_t total_ = 0;
  std::size_t fixedLength_ = 0;      // > 0: fixed-length mode, one block
  std::vector<std::uint64_t> ends_;  // variable-length mode: end offset of each record
};

// Byte `pos` (counted from 1) of a record, or 0 when the record is shorter.
inline std::uint8_t ByteAt(ByteView record, std::size_t pos) {
  return (pos >= 1 && pos <= record.size()) ? record[pos - 1] : 0;
}

}  // namespace pindaro
