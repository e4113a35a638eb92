// What the plot area shows over its grid lines: the traces, a cursor that
// reads the values of the record under the pointer, and the ways to explore a
// long file: a box or the wheel to zoom, a drag to pan, the keys for both.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "graph/graph_data.h"

namespace pindaro {

class GraphPlot : public QWidget {
  Q_OBJECT
 public:
  // The readout box of one record: its time, its number, one line per trace.
  struct Readout {
    QString time;
    QString record;
    std::vector<std::pair<QString, QColor>> lines;
  };
  using ReadoutFn = std::function<Readout(std::int64_t record)>;

  explicit GraphPlot(QWidget* parent);

  // The traces over a transparent ground; the grid lines beneath show through.
  void SetTraces(const QImage& traces);
  // A new graph of `count` records: the whole file in view, no cursor.
  // 0 records (or 1) leave nothing to explore.
  void Reset(std::int64_t count);
  void SetReadout(ReadoutFn readout) { readout_ = std::move(readout); }

  GraphRange Range() const { return range_; }
  // Moves the view (within the file, two records at least); rangeChanged follows.
  void SetRange(GraphRange range);
  void ShowWholeFile() { SetRange(WholeFile(count_)); }

  // The record the cursor marks: the pinned one, else the one under the
  // pointer; none while the pointer is elsewhere.
  std::optional<std::int64_t> CursorRecord() const { return pinned_ ? pinned_ : hover_; }
  bool Pinned() const { return pinned_.has_value(); }
  // What the readout box shows for the cursor's record; empty without a cursor.
  Readout CurrentReadout() const;
  // Whether the cursor that merely follows the pointer is drawn: a saved or
  // copied picture leaves it out (where the pointer happened to rest says
  // nothing), while a pinned cursor is part of what the user chose to show.
  void SetHoverDrawn(bool drawn);

 signals:
  void rangeChanged();
  void contextMenuWanted(const QPoint& globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  enum class Drag { None, Box, Pan };
  bool Explorable() const { return count_ >= 2; }
  int Columns() const { return width(); }
  std::int64_t RecordAt(double x) const { return RecordAtColumn(range_, x, Columns()); }
  void Hover(double x);
  void PaintReadout(QPainter& painter, std::int64_t record);

  QImage traces_;
  std::int64_t count_ = 0;
  GraphRange range_;
  std::optional<std::int64_t> hover_;
  std::optional<std::int64_t> pinned_;
  bool hoverDrawn_ = true;
  std::optional<std::int64_t> pinnedBeforeClick_;  // as it was before the last click
  std::optional<quint64> clickedAt_;               // the last click's time, while it may start a double-click
  ReadoutFn readout_;
  Drag drag_ = Drag::None;
  QPoint pressAt_;
  int dragTo_ = 0;
  GraphRange pressRange_;
};

}  // namespace pindaro
