#include "core/line_list.h"

#include <algorithm>
#include <utility>

namespace pindaro {

void LineList::Append(std::string_view line) {
  line = line.substr(0, kMaxLineBytes);
  if (blocks_.empty() || blocks_.back().size() + line.size() > blocks_.back().capacity()) {
    const std::size_t next = blocks_.empty() ? kFirstBlock : std::min(2 * blocks_.back().capacity(), kMaxBlock);
    blocks_.emplace_back().reserve(next);
  }
  std::string& block = blocks_.back();
  if (lengths_.size() % kStride == 0) marks_.push_back(std::uint64_t{blocks_.size() - 1} << 32 | block.size());
  block.append(line);
  lengths_.push_back(static_cast<std::uint8_t>(line.size()));
  textBytes_ += line.size();
}

void LineList::Splice(LineList&& other) {
  if (empty()) {
    // Taken whole; `other` gets this list's nothing.
    std::swap(*this, other);
  } else {
    for (std::size_t k = 0; k < other.size(); ++k) Append(other[k]);
  }
  other.clear();
}

std::string_view LineList::operator[](std::size_t k) const {
  if (k >= size()) return {};
  const std::uint64_t mark = marks_[k / kStride];
  std::size_t block = mark >> 32;
  std::size_t at = mark & 0xFFFFFFFFu;
  // The lines of a block fill it exactly: a line that would reach past the end
  // of the block it follows on starts the next block.
  for (std::size_t j = k - k % kStride; j <= k; ++j) {
    if (at + lengths_[j] > blocks_[block].size()) {
      ++block;
      at = 0;
    }
    if (j < k) at += lengths_[j];
  }
  return std::string_view(blocks_[block]).substr(at, lengths_[k]);
}

void LineList::clear() {
  std::vector<std::string>().swap(blocks_);
  std::deque<std::uint8_t>().swap(lengths_);
  std::deque<std::uint64_t>().swap(marks_);
  textBytes_ = 0;
}

bool LineList::operator==(const LineList& other) const {
  if (size() != other.size() || textBytes_ != other.textBytes_) return false;
  for (std::size_t k = 0; k < size(); ++k) {
    if ((*this)[k] != other[k]) return false;
  }
  return true;
}

}  // namespace pindaro
