// A list of short text lines held as their bytes alone: a capture lists a line
// per frame, millions of them, and a string object per line would cost several
// times the text it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pindaro {

class LineList {
 public:
  // Lines are kept up to this many bytes; an address pair is never half of it.
  static constexpr std::size_t kMaxLineBytes = 255;

  LineList() = default;
  LineList(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) Append(line);
  }

  void Append(std::string_view line);
  // Moves the lines of `other` to the end of this list, leaving it empty.
  void Splice(LineList&& other);

  std::size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }
  std::string_view operator[](std::size_t k) const;  // empty for k >= size()
  std::size_t TextBytes() const { return text_.size(); }
  // The memory the list holds, its spare capacity included.
  std::size_t HeldBytes() const;
  void clear();

  // The same lines; the memory held makes no difference.
  bool operator==(const LineList& other) const = default;

 private:
  // Line k starts at marks_[k / kStride] plus the lengths of the lines before
  // it in its stride: finding a line costs a few additions, and the index
  // costs a byte a line.
  static constexpr std::size_t kStride = 32;

  std::string text_;
  std::vector<std::uint8_t> lengths_;
  std::vector<std::uint64_t> marks_;
};

}  // namespace pindaro
