/*
 * Reads the text of the limits file into a LimitsTable and stops at the first bad line with a
 * LimitsError that carries the line number and a reason naming the field. ParseLimits splits the
 * text with Lines and skips blank lines, comments and a leading heading. It reads each line's
 * fields with CoeffFieldReader, then checks the source, the channel through ChannelOf and the four
 * limits through LimitsOf before storing them with LimitsTable::Set, which refuses a channel given
 * twice. ReadLimitsFile wraps it and turns a missing file into an empty table.
 */
#include "calibration/limits_file.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "calibration/coefficient_fields.h"
#include "core/channel_key.h"
#include "core/text.h"

namespace pindaro {
namespace {

constexpr std::size_t kFields = 6;
constexpr std::array<std::string_view, kFields> kFieldNames = {"Source",    "Channel",    "RedLow",
                                                               "YellowLow", "YellowHigh", "RedHigh"};
constexpr std::size_t kExcerptChars = 40;

std::string_view Trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Cuts only spaces and tabs from both ends. For example, "  5 \t" has first 2 and last 3, giving
  // "5".
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Shown(std::string_view field) { return "\"" + ReadableExcerpt(field, kExcerptChars) + "\""; }

// The lines of the text, each without its end (CR LF, LF or a lone CR).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    // A CR LF pair is one line end, so "a\r\nb" gives "a" and "b" rather than "a", "" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Keeps a last line that has no end; text that ends in a line end adds no empty line after it.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The Source and Channel fields are the two halves of a channel key.
int ChannelOf(std::string_view field, LimitSource source) {
  // Joins the source's name and the field into one key text, so the Channel field follows
  // ParseChannelKey's rules. The result is -1 when the text is no key or the key is outside its
  // source's range.
  const auto parsed = ParseChannelKey(std::string(SourceName(source)) + ":" + std::string(field));
  const ChannelKey* key = std::get_if<ChannelKey>(&parsed);
  return key != nullptr && InChannelRange(*key) ? key->channel : -1;
}

std::string ChannelRange(LimitSource source) {
  // Channels(source) - 1 is the highest channel number the message offers.
  return std::string(SourceName(source)) + " (0 to " + std::to_string(LimitsTable::Channels(source) - 1) + ")";
}

// One line's fields, already read: its limits, or why they are none.
std::variant<ChannelLimits, std::string> LimitsOf(const std::array<std::string, kFields>& f) {
  std::array<std::optional<double>, 4> limits;
  for (std::size_t k = 0; k < limits.size(); ++k) {
    // Fields 2 to 5 hold RedLow to RedHigh, so limit k reads f[k + 2]. A blank field leaves the
    // limit empty, meaning no limit on that side.
    const std::string_view text = Trimmed(f[k + 2]);
    if (text.empty()) continue;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text must pass IsDecimalNumber and be consumed whole by from_chars; either failure
    // rejects it.
    if (!IsDecimalNumber(text) || ec != std::errc() || end != text.data() + text.size())
      return std::string(kFieldNames[k + 2]) + " " + Shown(f[k + 2]) + " is not a number";
    limits[k] = value;
  }
  // The limits given, left to right, must not decrease.
  std::optional<std::size_t> before;
  for (std::size_t k = 0; k < limits.size(); ++k) {
    if (!limits[k]) continue;
    // Compares each limit only with the last one given, passing over blanks. With RedLow 1,
    // YellowLow blank and YellowHigh 0.5, RedLow is compared with YellowHigh and the line fails.
    // Equal limits pass.
    if (before && *limits[*before] > *limits[k]) {
      return "the limits are out of order (" + std::string(kFieldNames[*before + 2]) + " " +
             PlainForm(*limits[*before]) + " is above " + std::string(kFieldNames[k + 2]) + " " +
             PlainForm(*limits[k]) + ")";
    }
    before = k;
  }
  return ChannelLimits{.redLow = limits[0], .yellowLow = limits[1], .yellowHigh = limits[2], .redHigh = limits[3]};
}

}  // namespace

std::string LimitsError::Text(const std::string& path) const {
  return line > 0 ? path + ", line " + std::to_string(line) + ": " + reason : path + ": " + reason;
}

std::variant<LimitsTable, LimitsError> ParseLimits(std::string_view text) {
  // Spreadsheets write "CSV UTF-8" with a byte order mark, as the coefficient
  // files may begin.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Decided once for the whole text: if any of it is not valid UTF-8, every field is converted
  // from Windows-1252.
  const bool utf8 = IsValidUtf8(text);
  LimitsTable table;
  bool first = true;
  // Counts every line, skipped ones too, so the number in an error matches the file's own line
  // count.
  int number = 0;
  for (const std::string_view raw : Lines(text)) {
    ++number;
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    // Only the first line that is neither blank nor a comment can be a heading. A later line
    // beginning with "Source" is read as data.
    const bool heading = first && line.substr(0, 6) == "Source";
    first = false;
    if (heading) continue;

    std::array<std::string, kFields> f;
    // The reader gets the untrimmed line.
    CoeffFieldReader reader(raw);
    std::size_t given = 0;
    for (std::string field; reader.Next(field);) {
      if (reader.QuoteLeftOpen()) return LimitsError{number, "a quote is left open"};
      // Fields past the sixth are still counted so the error can say how many the line held, but
      // they are not stored.
      if (given < kFields) f[given] = utf8 ? field : Windows1252ToUtf8(field);
      ++given;
    }
    if (given != kFields) {
      return LimitsError{number, "the line holds " + std::to_string(given) + (given == 1 ? " field" : " fields") +
                                     ", not the six of Source,Channel,RedLow,YellowLow,YellowHigh,RedHigh"};
    }
    const std::optional<LimitSource> source = ChannelSourceOf(Trimmed(f[0]));
    if (!source) return LimitsError{number, "source " + Shown(f[0]) + " is none of WOD, A and B"};
    const int channel = ChannelOf(Trimmed(f[1]), *source);
    if (channel < 0)
      return LimitsError{number, "channel " + Shown(f[1]) + " is not a channel of " + ChannelRange(*source)};
    auto limits = LimitsOf(f);
    if (const std::string* why = std::get_if<std::string>(&limits)) return LimitsError{number, *why};
    // Set returns false when the channel already has limits from an earlier line.
    if (!table.Set(*source, channel, std::get<ChannelLimits>(limits))) {
      return LimitsError{number, "channel " + ChannelKeyName({*source, channel}) + " is given limits a second time"};
    }
  }
  return table;
}

std::variant<LimitsTable, LimitsError> ReadLimitsFile(const std::string& path) {
  auto read = ReadWholeFile(path);
  if (const FileReadError* e = std::get_if<FileReadError>(&read)) {
    // A missing file is not an error; it gives a table with no limits.
    if (e->Missing()) return LimitsTable{};
    return LimitsError{0, e->Text()};
  }
  return ParseLimits(std::get<std::string>(read));
}

}  // namespace pindaro
