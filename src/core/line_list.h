// A list of short text lines held as their bytes alone: a capture lists a line
// per frame, millions of them, and a string object per line would cost several
// times the text it holds. Lines are only ever added at the end, and what is
// held never moves: adding a line costs the same at the ten-millionth as at the
// tenth, with no pause to copy what is already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace pindaro {

class LineList {
 public:
  // Lines are kept up to this many bytes; an address pair is never a tenth of it.
  static constexpr std::size_t kMaxLineBytes = 255;

  void Append(std::string_view line);
  // Moves the lines of `other` to the end of this list, leaving it empty.
  void Splice(LineList&& other);

  std::size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }
  std::string_view operator[](std::size_t k) const;  // empty for k >= size()
  std::size_t TextBytes() const { return textBytes_; }
  void clear();

  bool operator==(const LineList& other) const;

 private:
  // The text lies in blocks that are filled and never grown, each twice the
  // size of the one before up to kMaxBlock; a line never spans two. Line k
  // starts where marks_[k / kStride] says (block << 32 | offset), plus the
  // lengths of the lines before it in its stride: finding a line costs a few
  // additions, and the index about a byte a line.
  static constexpr std::size_t kStride = 32;
  static constexpr std::size_t kFirstBlock = std::size_t{4} << 10;
  static constexpr std::size_t kMaxBlock = std::size_t{1} << 20;

  std::vector<std::string> blocks_;
  std::deque<std::uint8_t> lengths_;
  std::deque<std::uint64_t> marks_;
  std::size_t textBytes_ = 0;
};

}  // namespace pindaro
