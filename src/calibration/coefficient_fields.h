// The coefficient file's field stream and its character set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace pindaro {

// Reads the fields of the coefficient file one at a time, so that nothing is
// held beyond the record being read. A comma or a line end (CR LF, LF or a
// lone CR) ends a field; a line with nothing but blanks on it gives no field.
// Blanks around a field go. A field opening with a quote runs to its closing
// quote (or, left open, to the line end), a doubled quote inside standing for
// one; whatever follows the closing quote up to the next delimiter is dropped.
class CoeffFieldReader {
 public:
  explicit CoeffFieldReader(std::string_view text) : text_(text) {}

  // The next field into `field`; false once the text has no more.
  bool Next(std::string& field);
  // Where the last field read ends, before its delimiter: the bytes read so far.
  std::size_t Consumed() const { return consumed_; }

 private:
  void ReadQuoted(std::string& field);
  void ReadPlain(std::string& field);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t lineEnd_ = std::string_view::npos;  // npos: at the start of a line
  std::size_t consumed_ = 0;
};

// Windows-1252 text in UTF-8. The five bytes Windows-1252 leaves undefined
// (81 8D 8F 90 9D) become the C1 control of the same value, as Windows maps them.
std::string Windows1252ToUtf8(std::string_view bytes);

// Nothing but blanks and tabs: a blank number field, which reads as 0.
bool IsBlankText(std::string_view s);
// Optional sign, digits with an optional point, optional exponent; nothing
// else but blanks around.
bool IsDecimalNumber(std::string_view field);

// The whole file, or the errno of what kept it from being read.
std::variant<std::string, int> ReadWholeFile(const std::string& path);

}  // namespace pindaro
