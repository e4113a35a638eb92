#include "core/line_list.h"

namespace pindaro {

void LineList::Append(std::string_view line) {
  line = line.substr(0, kMaxLineBytes);
  if (lengths_.size() % kStride == 0) marks_.push_back(text_.size());
  text_.append(line);
  lengths_.push_back(static_cast<std::uint8_t>(line.size()));
}

void LineList::Splice(LineList&& other) {
  if (empty()) {
    *this = std::move(other);
  } else {
    text_.reserve(text_.size() + other.text_.size());
    lengths_.reserve(lengths_.size() + other.lengths_.size());
    for (std::size_t k = 0; k < other.size(); ++k) Append(other[k]);
  }
  other.clear();
}

std::string_view LineList::operator[](std::size_t k) const {
  if (k >= size()) return {};
  std::size_t at = marks_[k / kStride];
  for (std::size_t j = k - k % kStride; j < k; ++j) at += lengths_[j];
  return std::string_view(text_).substr(at, lengths_[k]);
}

std::size_t LineList::HeldBytes() const {
  return text_.capacity() + lengths_.capacity() + marks_.capacity() * sizeof(std::uint64_t);
}

void LineList::clear() {
  std::string().swap(text_);
  std::vector<std::uint8_t>().swap(lengths_);
  std::vector<std::uint64_t>().swap(marks_);
}

}  // namespace pindaro
