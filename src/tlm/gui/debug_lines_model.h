// The Debug Screen's lines as rows of a list: a capture of millions of frames
// lists them at the cost of their text, and adding a line costs the same at the
// ten-millionth as at the tenth.
#pragma once

#include <QAbstractListModel>
#include <QString>

#include "core/line_list.h"

namespace pindaro {

class DebugLinesModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // `lead` is the text the screen starts with; the first line follows it on
  // the same row.
  explicit DebugLinesModel(QString lead, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Takes the lines, leaving `lines` empty.
  void Append(LineList&& lines);
  // The row as shown.
  QString RowText(int row) const;
  // The whole text: the lead, then every line followed by a line end.
  QString Text() const;
  std::size_t Lines() const { return lines_.size(); }

 private:
  QString lead_;
  LineList lines_;
};

// A line as the screen shows it: the first source character may be any code
// from 1 to 127, and controls among them are shown as their Unicode pictures,
// so that nothing in a capture can break or join rows.
QString ShownLine(std::string_view line);

}  // namespace pindaro
