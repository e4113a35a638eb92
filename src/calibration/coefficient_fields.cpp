/*
 * Splits coefficient-file text into fields, converts Windows-1252 bytes to UTF-8, checks the
 * syntax of numeric fields and reads a whole file under a size limit. CoeffFieldReader keeps its
 * place in `pos_` and `lineEnd_`. Next finds a line that is not blank, hands the field to
 * ReadQuoted or ReadPlain, each of which leaves `pos_` on the comma or the line end, and then
 * steps past that delimiter. ReadWholeFile refuses anything but a regular file before it reads,
 * and its buffer never grows past the limit plus one byte.
 */
#include "calibration/coefficient_fields.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "core/file_handle.h"

namespace pindaro {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Only spaces and tabs are removed; CR and LF are left in place.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Position after the line end (CR LF, LF or a lone CR) at `i`.
std::size_t SkipLineEnd(std::string_view text, std::size_t i) {
  // When `i` is not on a line end, it is returned unchanged.
  if (i < text.size() && text[i] == '\r') {
    ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  } else if (i < text.size() && text[i] == '\n') {
    ++i;
  }
  return i;
}

// Code points of Windows-1252 bytes 80 to 9F; the rest of the upper half is Latin-1.
constexpr std::uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Three bytes at most, which covers every value passed here, since the table and single bytes stay
// below 0x10000; for example 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool CoeffFieldReader::Next(std::string& field) {
  const std::size_t n = text_.size();
  // `lineEnd_` at npos means a new line starts here, so blank lines are skipped whole and give no
  // field.
  while (lineEnd_ == std::string_view::npos) {
    if (pos_ >= n) return false;
    std::size_t end = pos_;
    while (end < n && !IsLineEnd(text_[end])) ++end;
    if (Trim(text_.substr(pos_, end - pos_)).empty())
      pos_ = SkipLineEnd(text_, end);
    else
      lineEnd_ = end;
  }
  while (pos_ < lineEnd_ && IsBlank(text_[pos_])) ++pos_;
  // Reset here so the flag describes only the field about to be read.
  quoteLeftOpen_ = false;
  if (pos_ < lineEnd_ && text_[pos_] == '"')
    ReadQuoted(field);
  else
    ReadPlain(field);
  // Taken before the delimiter is skipped, so it marks the end of this field's bytes.
  consumed_ = pos_;
  // For the line "a," this gives "a", then an empty field at the line end, and only after that
  // moves to the next line.
  if (pos_ < lineEnd_) {
    ++pos_;  // the comma; a field always follows it, empty at the line end
  } else {
    pos_ = SkipLineEnd(text_, lineEnd_);
    lineEnd_ = std::string_view::npos;
  }
  return true;
}

void CoeffFieldReader::ReadQuoted(std::string& field) {
  field.clear();
  std::size_t from = pos_ + 1;
  while (true) {
    // The search is cut at `lineEnd_`, so a quote never spans lines.
    const std::size_t quote = text_.substr(0, lineEnd_).find('"', from);
    if (quote == std::string_view::npos) {
      // An unclosed quote takes the rest of the line as the field.
      field.append(text_.substr(from, lineEnd_ - from));
      pos_ = lineEnd_;
      quoteLeftOpen_ = true;
      return;
    }
    field.append(text_.substr(from, quote - from));
    // A doubled quote adds one quote and the scan resumes after both, so "a""b" reads as a"b.
    if (quote + 1 < lineEnd_ && text_[quote + 1] == '"') {
      field += '"';
      from = quote + 2;
      continue;
    }
    pos_ = quote + 1;
    break;
  }
  while (pos_ < lineEnd_ && text_[pos_] != ',') ++pos_;
}

void CoeffFieldReader::ReadPlain(std::string& field) {
  const std::size_t start = pos_;
  while (pos_ < lineEnd_ && text_[pos_] != ',') ++pos_;
  // Plain fields are trimmed, while blanks inside quotes are kept.
  field.assign(Trim(text_.substr(start, pos_ - start)));
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Only 80 to 9F go through the table; every other byte is its own code point.
    AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : c);
  }
  return out;
}

// An empty string counts as blank.
bool IsBlankText(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

bool IsDecimalNumber(std::string_view field) {
  const std::size_t first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  const std::string_view s = field.substr(first, field.find_last_not_of(" \t") + 1 - first);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  // An exponent needs at least one digit: "1e" fails and "1e+5" passes.
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // Any character left over fails the check, for example "1.2.3" or "12abc".
  return i == s.size();
}

bool FileReadError::Missing() const { return err == ENOENT || err == ENOTDIR; }

std::string FileReadError::Text() const { return reason.empty() ? std::generic_category().message(err) : reason; }

std::variant<std::string, FileReadError> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  // Not blocking, so that opening a FIFO nobody writes to returns at once.
  const FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return FileReadError{errno, {}};
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return FileReadError{errno, {}};
  if (S_ISDIR(st.st_mode)) return FileReadError{EISDIR, {}};
  // `err` stays 0 here, so Text shows `reason` instead of an errno message.
  if (!S_ISREG(st.st_mode)) return FileReadError{0, "not a regular file"};
  const FileReadError tooLarge{
      0, "larger than " + std::to_string(maxBytes >> 20) + " MiB, too large for a calibration table"};
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge;
  // Sized a byte past the file, the read that meets its end needs no larger
  // buffer; a file that grows past the limit meanwhile is refused all the same.
  // The buffer never exceeds maxBytes + 1 and is never full when the file
  // ends, so what was read is within the limit.
  std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t used = 0;
  while (true) {
    // When the buffer is full, the file has outgrown its stat size. Already past the limit means
    // refusal; otherwise the buffer doubles, at least to 4096 and at most to maxBytes + 1. An
    // empty file gets a one-byte buffer, and its first read returns 0.
    if (used == bytes.size()) {
      if (used > maxBytes) return tooLarge;
      bytes.resize(std::min(std::max<std::size_t>(used * 2, 4096), maxBytes + 1));
    }
    const ssize_t got = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (got == 0) break;
    if (got < 0) {
      // A read interrupted by a signal is simply retried.
      if (errno == EINTR) continue;
      return FileReadError{errno, {}};
    }
    used += static_cast<std::size_t>(got);
  }
  // Cuts off the spare byte and any unfilled space.
  bytes.resize(used);
  return bytes;
}

}  // namespace pindaro
