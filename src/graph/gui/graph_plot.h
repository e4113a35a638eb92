// What the plot area shows over its grid lines: the traces, a cursor that
// reads the values of the record or frame under the pointer, and the ways to
// explore a long file or pass: a box or the wheel to zoom, a drag to pan, the
// keys for both. It knows a span of the horizontal axis, not what lies on it.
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

#include "graph/graph_series.h"

namespace pindaro {

class GraphPlot : public QWidget {
  Q_OBJECT
 public:
  // The readout box of one record or frame: its time, its name, one line per trace.
  struct Readout {
    QString time;
    QString record;
    std::vector<std::pair<QString, QColor>> lines;
  };
  using ReadoutFn = std::function<Readout(double place)>;
  // The place of the record or frame nearest a place, where the cursor stands.
  using SnapFn = std::function<std::optional<double>(double place)>;

  explicit GraphPlot(QWidget* parent);

  // The traces over a transparent ground; the grid lines beneath show through.
  void SetTraces(const QImage& traces);
  // A new graph over `extent`: all of it in view, no cursor. An extent too
  // narrow to draw leaves nothing to explore.
  void Reset(const GraphExtent& extent);
  // The data grew to `extent`: a view that showed the newest end follows it,
  // any other stays where it is.
  void Grow(const GraphExtent& extent);
  void SetReadout(ReadoutFn readout) { readout_ = std::move(readout); }
  void SetSnap(SnapFn snap) { snap_ = std::move(snap); }
  // What a double-click does at a place: true when it opened what lies there;
  // without it, or where nothing opens, the whole extent comes into view.
  using OpenFn = std::function<bool(double place, int column)>;
  void SetOpen(OpenFn open) { open_ = std::move(open); }

  GraphSpan Span() const { return span_; }
  const GraphExtent& Extent() const { return extent_; }
  // Moves the view (within the extent, never narrower than its narrowest
  // view); rangeChanged follows.
  void SetSpan(GraphSpan span);
  void ShowWholeFile() { SetSpan(AllOf(extent_)); }
  // Whether the view shows the newest end of the data, so that it follows
  // what arrives.
  bool ShowsNewest() const { return span_.last >= extent_.last; }

  // The place the cursor marks: the pinned one, else the one under the
  // pointer; none while the pointer is elsewhere.
  std::optional<double> CursorPlace() const { return pinned_ ? pinned_ : hover_; }
  bool Pinned() const { return pinned_.has_value(); }
  // What the readout box shows for the cursor's place; empty without a cursor.
  Readout CurrentReadout() const;
  // Whether the cursor that merely follows the pointer is drawn: a saved or
  // copied picture leaves it out (where the pointer happened to rest says
  // nothing), while a pinned cursor is part of what the user chose to show.
  void SetHoverDrawn(bool drawn);
  // Whether the traces' image is drawn: a picture painted as lines leaves it out.
  void SetTracesShown(bool shown) { tracesShown_ = shown; }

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
  bool Explorable() const { return extent_.Explorable(); }
  int Columns() const { return width(); }
  // The record or frame under pixel column x.
  std::optional<double> PlaceAt(double x) const;
  void Hover(double x);
  void PaintReadout(QPainter& painter, double place);

  QImage traces_;
  GraphExtent extent_;
  GraphSpan span_;
  std::optional<double> hover_;
  std::optional<double> pinned_;
  bool hoverDrawn_ = true;
  bool tracesShown_ = true;
  std::optional<double> pinnedBeforeClick_;  // as it was before the last click
  std::optional<quint64> clickedAt_;         // the last click's time, while it may start a double-click
  ReadoutFn readout_;
  SnapFn snap_;
  OpenFn open_;
  Drag drag_ = Drag::None;
  QPoint pressAt_;
  int dragTo_ = 0;
  GraphSpan pressSpan_;
};

}  // namespace pindaro
