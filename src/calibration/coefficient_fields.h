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
  // Whether the last field read opened a quote that its line never closed.
  bool QuoteLeftOpen() const { return quoteLeftOpen_; }

 private:
  void ReadQuoted(std::string& field);
  void ReadPlain(std::string& field);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t lineEnd_ = std::string_view::npos;  // npos: at the start of a line
  std::size_t consumed_ = 0;
  bool quoteLeftOpen_ = false;
};

// Windows-1252 text in UTF-8. The five bytes Windows-1252 leaves undefined
// (81 8D 8F 90 9D) become the C1 control of the same value, as Windows maps them.
std::string Windows1252ToUtf8(std::string_view bytes);

// Nothing but blanks and tabs: a blank number field, which reads as 0.
bool IsBlankText(std::string_view s);
// Optional sign, digits with an optional point, optional exponent; nothing
// else but blanks around.
bool IsDecimalNumber(std::string_view field);

// Far above any real table (the RUDAK file with every channel and long
// descriptions is some 10 kB), far below what would strain memory.
constexpr std::size_t kMaxTableFileBytes = std::size_t{1} << 20;

// What kept a table file from being read whole.
struct FileReadError {
  int err = 0;         // errno, or 0 when `reason` says it
  std::string reason;  // "not a regular file", ...
  bool Missing() const;
  std::string Text() const;
};

// The whole file, or what kept it from being read. Only a regular file of at
// most `maxBytes` is read: a device, a FIFO or a socket is refused at once
// (none can hold a table, and reading one may never end).
std::variant<std::string, FileReadError> ReadWholeFile(const std::string& path,
                                                       std::size_t maxBytes = kMaxTableFileBytes);

}  // namespace pindaro
