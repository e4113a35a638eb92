#include "core/record_store.h"

#include <sys/mman.h>

#include <cstdint>

namespace pindaro {

RecordStore RecordStore::FixedLength(ByteString bytes, std::size_t recordLength) {
  RecordStore s;
  s.fixedLength_ = recordLength;
  if (recordLength > 0) bytes.resize(bytes.size() - bytes.size() % recordLength);
  s.bytes_ = std::move(bytes);
  return s;
}

void RecordStore::Append(ByteView record) {
  if (fixedLength_ > 0) {
    // Switching modes keeps the records already held.
    const std::size_t n = size();
    ends_.clear();
    ends_.reserve(n + 1);
    for (std::size_t k = 1; k <= n; ++k) ends_.push_back(k * fixedLength_);
    fixedLength_ = 0;
  }
  bytes_.insert(bytes_.end(), record.begin(), record.end());
  ends_.push_back(bytes_.size());
}

namespace {

// A large reservation is filled a frame at a time, and each fresh page costs a
// fault: asking for huge pages where the system gives them on request makes
// that one fault in 512. Only the whole huge pages inside the block are asked
// for; a system without them ignores the request.
template <typename T>
void PreferHugePages(const std::vector<T>& v) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
  const std::uintptr_t end = begin + v.capacity() * sizeof(T);
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = end & ~(kHuge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

void RecordStore::Reserve(std::size_t bytes, std::size_t records) {
  bytes_.reserve(bytes);
  ends_.reserve(records);
  PreferHugePages(bytes_);
  PreferHugePages(ends_);
}

std::size_t RecordStore::size() const {
  if (fixedLength_ > 0) return bytes_.size() / fixedLength_;
  return ends_.size();
}

ByteView RecordStore::operator[](std::size_t k) const {
  if (k >= size()) return {};
  if (fixedLength_ > 0) return ByteView(bytes_.data() + k * fixedLength_, fixedLength_);
  const std::uint64_t begin = k == 0 ? 0 : ends_[k - 1];
  return ByteView(bytes_.data() + begin, ends_[k] - begin);
}

void RecordStore::clear() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  ends_.clear();
  ends_.shrink_to_fit();
  fixedLength_ = 0;
}

}  // namespace pindaro
