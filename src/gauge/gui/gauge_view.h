// The gauges, painted in a grid that reflows with the width: per channel its
// name, its value large, a meter with the red and yellow zones, the lowest and
// highest value seen and the last values as a trend line. Frames arriving
// repaint at most kMaxPaintsPerSecond times however fast they come (one after
// a quiet spell at once); a move of the user's is painted at the next pass,
// so that a held step button shows every record it passes.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "gauge/gauge_board.h"

namespace pindaro {

class GaugeView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxPaintsPerSecond = 20;
  static constexpr int kCellWidth = 230;
  static constexpr int kCellHeight = 150;

  GaugeView(const GaugeBoard& board, QWidget* parent);

  // Frames changed the board: a repaint follows, now or when the pace allows.
  void Changed();
  // The user moved: a repaint follows at the next pass.
  void Moved();
  int Columns() const;
  // Where gauge `index` is drawn.
  QRect CellRect(int index) const;
  // The picture of all the gauges, as "Copy Image" and "Save Image..." give it.
  QImage Picture();
  // How many times the gauges were painted: what the pace is measured by.
  long PaintCount() const { return paints_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PaintGauge(QPainter& painter, const GaugeState& g, const QRect& cell) const;

  const GaugeBoard& board_;
  QTimer pace_;
  QElapsedTimer lastPaint_;
  long paints_ = 0;
};

}  // namespace pindaro
