/*
 * Builds the text of the Echo TLM panel's lines from the record on show. EchoChannelValues reads
 * each channel position of the current record as a raw count and a calibrated value. EchoLineText
 * and EchoLineNote turn one of those into a line and its tool tip, falling back to the raw display
 * when the value is not finite. ShowEchoLine adds the level from the channel's limits. Widths are
 * counted in UTF-8 code points, so accented descriptions pad like plain ones.
 */
#include "wod/echo_panel.h"

#include <algorithm>
#include <cmath>

#include "calibration/conversion.h"
#include "core/text.h"
#include "export/finite_values.h"

namespace pindaro {
namespace {

// Code points, so that a description with accented letters lines up like any other.
std::size_t CharCount(std::string_view s) {
  // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é" (two bytes) counts as one
  // and the padding stays aligned.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Only ever lengthens the line: a description already at or past the width is left untouched, so
// the next field simply follows it.
void PadTo(std::string& line, std::size_t width) {
  const std::size_t n = CharCount(line);
  if (n < width) line.append(width - n, ' ');
}

constexpr std::size_t kDescriptionWidth = 13;
constexpr std::size_t kUnitsColumn = 22;

// The gap narrows by one for each power of ten so that values of different sizes end near the same
// column: 0.5 gets 4 blanks, 5.25 gets 3, 42.1 gets 2, 512.5 gets 1, and anything above 1000 gets
// none. Each bound is inclusive, so exactly 10 still gets 3.
int GapFor(double v) {
  const double a = std::fabs(v);
  if (a <= 1) return 4;
  if (a <= 10) return 3;
  if (a <= 100) return 2;
  if (a <= 1000) return 1;
  return 0;
}

}  // namespace

std::string EchoChannelLine(std::string_view description, double v, std::string_view units) {
  std::string line(description);
  PadTo(line, kDescriptionWidth);
  line.append(static_cast<std::size_t>(GapFor(v)), ' ');
  // Large values keep one decimal, the rest two; the test is on v, not |v|.
  line += StrForm(RoundDecimal(v, v >= 1000 ? 1 : 2));
  PadTo(line, kUnitsColumn);
  line += units;
  return line;
}

std::string EchoRawLine(std::string_view description, int raw) {
  std::string line(description);
  PadTo(line, kDescriptionWidth);
  line += StrForm(RoundDecimal(static_cast<double>(raw), 0));
  PadTo(line, kUnitsColumn);
  line += "Raw";
  return line;
}

std::vector<EchoChannelValue> EchoChannelValues(const SharedState& state) {
  // The count is capped at the panel's line count, and zero or a negative channel count gives an
  // empty list.
  const int n = std::min<int>(state.loaded.gNumChannels, kEchoLines);
  std::vector<EchoChannelValue> lines;
  if (n <= 0) return lines;
  lines.reserve(static_cast<std::size_t>(n));
  const ByteView record = state.loaded.Record(state.cursor.gCurrentRecord);
  for (int i = 1; i <= n; ++i) {
    const auto p = static_cast<std::size_t>(i);
    const CoeffRecord& row = state.calibration.gCoeff[p - 1];
    // Position p reads its low byte at 2p-1 and its high byte at 2p, so position 1 uses bytes 1
    // and 2. The description and units come from gCoeff row p-1, while the id comes from
    // gChannelIds[p].
    lines.push_back({.position = i,
                     .id = state.loaded.gChannelIds[p],
                     .raw = ByteAt(record, 2 * p) * 256 + ByteAt(record, 2 * p - 1),
                     .value = ConvertWodPosition(state, record, i),
                     .description = row.Description,
                     .units = row.Units});
  }
  return lines;
}

std::string EchoLineText(const EchoChannelValue& line, bool raw) {
  // A non-finite value shows the raw line instead, so Inf or NaN never reaches the text.
  if (raw || !line.Finite()) return EchoRawLine(line.description, line.raw);
  return EchoChannelLine(line.description, line.value, line.units);
}

std::string EchoLineNote(const EchoChannelValue& line, bool raw) {
  // A note appears only when the value display was asked for but could not be shown.
  return raw || line.Finite() ? std::string() : NonFiniteValueNote(line.raw);
}

EchoLineShown ShowEchoLine(const EchoChannelValue& line, bool raw, const LimitsTable& limits) {
  EchoLineShown shown{.text = EchoLineText(line, raw), .note = EchoLineNote(line, raw), .level = std::nullopt};
  // Raw counts are not on the scale the limits are written in: the raw view
  // judges nothing.
  const ChannelLimits* channel = raw ? nullptr : limits.Find(LimitSource::Wod, line.id);
  // Raw view, a channel without limits, or a non-finite value all leave the level empty.
  if (channel == nullptr || !line.Finite()) return shown;
  shown.level = channel->Level(line.value);
  // Ok adds no marker; any other level appends a blank and its marker.
  if (*shown.level != LimitLevel::Ok) (shown.text += ' ') += LevelMarker(*shown.level);
  if (!shown.note.empty()) shown.note += '\n';
  shown.note += LevelNote(*shown.level, *channel);
  return shown;
}

}  // namespace pindaro
