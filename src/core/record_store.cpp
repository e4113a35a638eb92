#include "core/record_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace pindaro {

RecordStore RecordStore::FixedLength(ByteString bytes, std::size_t recordLength) {
  RecordStore s;
  s.fixedLength_ = recordLength;
  if (recordLength > 0) bytes.resize(bytes.size() - bytes.size() % recordLength);
  s.total_ = bytes.size();
  s.blocks_.push_back(std::move(bytes));
  s.starts_.push_back(0);
  return s;
}

void RecordStore::Append(ByteView record) {
  // Read as fixed-length records, an appended one would lie past the block.
  if (fixedLength_ > 0) throw std::logic_error("a record appended to a store of fixed-length records");
  if (blocks_.empty() || blocks_.back().size() + record.size() > blocks_.back().capacity()) {
    // Each block twice the one before, up to a size that keeps the last
    // block's spare room small next to what the store holds.
    constexpr std::size_t kFirst = std::size_t{64} << 10;
    constexpr std::size_t kLargest = std::size_t{8} << 20;
    const std::size_t next = blocks_.empty() ? kFirst : std::min(2 * blocks_.back().capacity(), kLargest);
    blocks_.emplace_back().reserve(std::max(next, record.size()));
    starts_.push_back(total_);
  }
  ByteString& block = blocks_.back();
  block.insert(block.end(), record.begin(), record.end());
  total_ += record.size();
  ends_.push_back(total_);
}

namespace {

// A large reservation is filled a frame at a time, and each fresh page costs a
// fault: asking for huge pages where the system gives them on request makes
// that one fault in 512. Only the whole huge pages inside the block are asked
// for; a system without them ignores the request.
template <typename T>
void PreferHugePages(const std::vector<T>& v) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  auto* const base = const_cast<char*>(reinterpret_cast<const char*>(v.data()));
  const auto begin = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t end = begin + v.capacity() * sizeof(T);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = end & ~(kHuge - 1);
  if (last > first) ::madvise(base + (first - begin), last - first, MADV_HUGEPAGE);
}

}  // namespace

void RecordStore::Reserve(std::size_t bytes, std::size_t records) {
  if (blocks_.empty()) {
    blocks_.emplace_back().reserve(bytes);
    starts_.push_back(0);
    PreferHugePages(blocks_.back());
  }
  ends_.reserve(records);
  PreferHugePages(ends_);
}

std::size_t RecordStore::size() const {
  if (fixedLength_ > 0) return total_ / fixedLength_;
  return ends_.size();
}

ByteView RecordStore::operator[](std::size_t k) const {
  if (k >= size()) return {};
  if (fixedLength_ > 0) return ByteView(blocks_[0].data() + k * fixedLength_, fixedLength_);
  const std::uint64_t begin = k == 0 ? 0 : ends_[k - 1];
  const std::size_t length = ends_[k] - begin;
  if (length == 0) return {};
  // The last block that starts at or before the record: it holds all of it.
  const auto b =
      static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), begin) - starts_.begin()) - 1;
  return ByteView(blocks_[b].data() + (begin - starts_[b]), length);
}

}  // namespace pindaro
