/*
 * Exposes a LineList as list rows, with the lead text sharing row 0 with the first line, so the
 * model has at least one row even when empty. Append announces only the new rows to attached
 * views, and the rows stop at kMaxRows.
 */
#include "tlm/gui/debug_lines_model.h"

#include <limits>

namespace pindaro {

// Rows are counted in an int: the model shows at most this many lines, which
// a capture reaches only past some 30 GB.
constexpr std::size_t kMaxRows = std::numeric_limits<int>::max();

QString ShownLine(std::string_view line) {
  QString out;
  out.reserve(static_cast<qsizetype>(line.size()));
  for (const char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    // Controls 0x00 to 0x1F map onto the Control Pictures block from U+2400, so a byte 0x0A shows
    // as U+240A instead of ending the row; DEL gets U+2421, and bytes above 0x7F pass as Latin-1
    // code points.
    if (c < 0x20) {
      out += QChar(static_cast<char16_t>(0x2400 + c));
    } else if (c == 0x7F) {
      out += QChar(static_cast<char16_t>(0x2421));
    } else {
      out += QChar(static_cast<char16_t>(c));
    }
  }
  return out;
}

DebugLinesModel::DebugLinesModel(QString lead, QObject* parent) : QAbstractListModel(parent), lead_(std::move(lead)) {}

int DebugLinesModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(std::max<std::size_t>(1, std::min(lines_.size(), kMaxRows)));
}

QVariant DebugLinesModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return RowText(index.row());
}

QString DebugLinesModel::RowText(int row) const {
  if (row < 0) return {};
  const auto k = static_cast<std::size_t>(row);
  return k == 0 ? lead_ + ShownLine(lines_[0]) : ShownLine(lines_[k]);
}

QString DebugLinesModel::Text() const {
  QString text = lead_;
  text.reserve(static_cast<qsizetype>(lead_.size() + lines_.TextBytes() + lines_.size()));
  for (std::size_t k = 0; k < lines_.size(); ++k) {
    text += ShownLine(lines_[k]);
    text += QLatin1Char('\n');
  }
  return text;
}

void DebugLinesModel::Append(LineList&& lines) {
  if (lines.empty()) return;
  const std::size_t before = lines_.size();
  const std::size_t after = std::min(before + lines.size(), kMaxRows);
  // The lead's row is there before any line: the first line changes it.
  const int first = before == 0 ? 1 : static_cast<int>(before);
  const int last = static_cast<int>(after) - 1;
  if (first <= last) beginInsertRows(QModelIndex(), first, last);
  lines_.Splice(std::move(lines));
  if (first <= last) endInsertRows();
  if (before == 0) emit dataChanged(index(0), index(0), {Qt::DisplayRole});
}

}  // namespace pindaro
