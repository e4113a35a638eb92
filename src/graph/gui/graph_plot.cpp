/*
 * A widget over the grid that paints a prepared traces image, a zoom box while dragging, and a
 * cursor line with a readout box. It keeps a span inside the extent. SetSpan clamps every view
 * change from the mouse, wheel and keys, drops a pinned cursor left outside the span and emits
 * rangeChanged. Grow does the same for growing data. The owner sets callbacks for what the cursor
 * reads, where it snaps and what a double-click opens. Without them the cursor is unsnapped, shows
 * no box, and a double-click shows the whole extent.
 */
#include "graph/gui/graph_plot.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace pindaro {
namespace {

constexpr int kClickSlack = 3;      // pixels a press may move and still be a click
// The wheel raises this to the number of notches: two notches keep 0.64 of the range, and backward
// notches widen it.
constexpr double kWheelStep = 0.8;  // the range kept by one notch of the wheel
constexpr double kKeyZoom = 0.5;    // the range kept by one + key
constexpr double kPanParts = 10;    // an arrow key pans a tenth of the range
const QColor kCursor(0x40, 0x40, 0x40);

}  // namespace

GraphPlot::GraphPlot(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("plotGraph"));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // The grid lines under it show through wherever no trace is drawn.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

void GraphPlot::SetTraces(const QImage& traces) {
  traces_ = traces;
  update();
}

void GraphPlot::Reset(const GraphExtent& extent) {
  extent_ = extent;
  span_ = AllOf(extent);
  hover_.reset();
  pinned_.reset();
  drag_ = Drag::None;
  update();
}

void GraphPlot::Grow(const GraphExtent& extent) {
  // Both tests use the old extent, before it is replaced: a view of 50..100 with a last of 100
  // becomes 70..120 when the data grows to 120.
  const bool all = span_ == AllOf(extent_);
  const bool newest = ShowsNewest();
  extent_ = extent;
  GraphSpan span = span_;
  if (all)
    span = AllOf(extent);
  else if (newest)
    span = {extent.last - span_.Width(), extent.last};
  span = ClampSpan(span.first, span.last, extent_);
  if (span == span_) return;
  span_ = span;
  // Unlike SetSpan, the hover place is kept here.
  if (pinned_ && (*pinned_ < span_.first || *pinned_ > span_.last)) pinned_.reset();
  emit rangeChanged();
  update();
}

void GraphPlot::SetSpan(GraphSpan span) {
  // An extent that cannot be explored keeps its view.
  if (!Explorable()) return;
  span = ClampSpan(span.first, span.last, extent_);
  if (span == span_) return;
  span_ = span;
  // A cursor off the new span would point at nothing on screen.
  if (pinned_ && (*pinned_ < span_.first || *pinned_ > span_.last)) pinned_.reset();
  hover_.reset();
  emit rangeChanged();
  update();
}

std::optional<double> GraphPlot::PlaceAt(double x) const {
  // The column is clamped, so a pointer past either edge reads the edge column; snapping comes
  // after the conversion.
  const double place =
      PlaceAtColumn(span_, std::clamp(x, 0.0, static_cast<double>(Columns() - 1)), Columns(), extent_.whole);
  return snap_ ? snap_(place) : std::optional<double>(place);
}

void GraphPlot::Hover(double x) {
  if (!Explorable()) return;
  const std::optional<double> place = PlaceAt(x);
  // The widget repaints only when the hover place actually changes.
  if (hover_ != place) {
    hover_ = place;
    update();
  }
}

void GraphPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // There is no background fill, so nothing is drawn where no image is set or shown.
  if (!traces_.isNull() && tracesShown_) painter.drawImage(0, 0, traces_);
  if (drag_ == Drag::Box) {
    const int left = std::min(pressAt_.x(), dragTo_);
    // The width includes both the press column and the drag column: a press at 10 dragged to 5
    // gives left 5 and width 6.
    const QRect box(left, 0, std::abs(dragTo_ - pressAt_.x()) + 1, height());
    painter.fillRect(box, QColor(0, 120, 215, 50));
    painter.setPen(QColor(0, 120, 215));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
  }
  // A pinned cursor always shows, while a hover cursor shows only while SetHoverDrawn allows it.
  const std::optional<double> place = pinned_ ? pinned_ : hoverDrawn_ ? hover_ : std::nullopt;
  if (place && Explorable()) PaintReadout(painter, *place);
}

void GraphPlot::SetHoverDrawn(bool drawn) {
  hoverDrawn_ = drawn;
  update();
}

void GraphPlot::PaintReadout(QPainter& painter, double place) {
  const int x = static_cast<int>(std::lround(ColumnOfPlace(span_, place, Columns())));
  painter.setPen(QPen(kCursor, 1, pinned_ ? Qt::SolidLine : Qt::DashLine));
  painter.drawLine(x, 0, x, height() - 1);
  if (!readout_) return;
  const Readout r = readout_(place);
  QStringList texts = {r.time, r.record};
  for (const auto& line : r.lines) texts << line.first;
  const QFontMetrics metrics(font());
  int wide = 0;
  for (const QString& t : texts) wide = std::max(wide, metrics.horizontalAdvance(t));
  const int pad = 4;
  const QSize size(wide + 2 * pad, static_cast<int>(texts.size()) * metrics.height() + 2 * pad);
  // Beside the line, on whichever side has room.
  const int left = x + 6 + size.width() <= width() ? x + 6 : std::max(0, x - 6 - size.width());
  const QRect box(QPoint(left, 4), size);
  painter.fillRect(box, QColor(255, 255, 225, 235));
  painter.setPen(kCursor);
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  int y = box.top() + pad + metrics.ascent();
  for (int i = 0; i < texts.size(); ++i, y += metrics.height()) {
    // The time and record are drawn in black; each later text takes its own line's colour, offset
    // by those two.
    painter.setPen(i < 2 ? QColor(Qt::black) : r.lines[static_cast<std::size_t>(i - 2)].second);
    painter.drawText(box.left() + pad, y, texts[i]);
  }
}

GraphPlot::Readout GraphPlot::CurrentReadout() const {
  const std::optional<double> place = CursorPlace();
  if (!place || !readout_) return {};
  return readout_(*place);
}

void GraphPlot::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (!Explorable()) return;
  pressAt_ = event->position().toPoint();
  dragTo_ = pressAt_.x();
  pressSpan_ = span_;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // A middle press or a shift-left press pans, and a plain left press boxes; any other button
  // starts no drag.
  if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && shift))
    drag_ = Drag::Pan;
  else if (event->button() == Qt::LeftButton)
    drag_ = Drag::Box;
}

void GraphPlot::mouseMoveEvent(QMouseEvent* event) {
  const double x = event->position().x();
  if (drag_ == Drag::Pan) {
    // The pan is measured from the span at the press, so moves do not add up. A span of 100 over
    // 101 columns pans 1 per pixel, and max keeps a one-column widget from dividing by zero.
    const double perColumn = pressSpan_.Width() / std::max(1, Columns() - 1);
    double by = (pressAt_.x() - x) * perColumn;
    // Whole extents pan by whole steps.
    if (extent_.whole) by = std::round(by);
    SetSpan(PanSpan(pressSpan_, extent_, by));
    return;
  }
  if (drag_ == Drag::Box) {
    dragTo_ = std::clamp(static_cast<int>(x), 0, width() - 1);
    update();
  }
  Hover(x);
}

void GraphPlot::mouseReleaseEvent(QMouseEvent* event) {
  const Drag drag = drag_;
  drag_ = Drag::None;
  if (drag != Drag::Box) return;
  const double x = std::clamp(event->position().x(), 0.0, static_cast<double>(width() - 1));
  // A release 3 or more pixels from the press zooms to the box; anything less counts as a click.
  if (std::abs(x - pressAt_.x()) >= kClickSlack) {
    SetSpan(ZoomSpanToColumns(span_, extent_, pressAt_.x(), x, Columns()));
    update();
    return;
  }
  // A click pins the cursor where it is; a second click frees it.
  pinnedBeforeClick_ = pinned_;
  // The time is kept so that a double-click arriving within the interval can undo this click's pin
  // change.
  clickedAt_ = event->timestamp();
  if (pinned_)
    pinned_.reset();
  else
    pinned_ = PlaceAt(x);
  update();
}

// The first click of the pair is taken back: a double-click leaves the pin as it was.
void GraphPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  if (clickedAt_ && event->timestamp() - *clickedAt_ <= interval) pinned_ = pinnedBeforeClick_;
  clickedAt_.reset();
  const double x = event->position().x();
  if (open_)
    if (const std::optional<double> place = PlaceAt(x); place && open_(*place, static_cast<int>(x))) return;
  ShowWholeFile();
}

void GraphPlot::wheelEvent(QWheelEvent* event) {
  if (!Explorable()) return;
  // Qt reports 120 units of angleDelta per standard wheel notch.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  SetSpan(ZoomSpanAround(span_, extent_, event->position().x(), Columns(), std::pow(kWheelStep, notches)));
  Hover(event->position().x());
  event->accept();
}

void GraphPlot::keyPressEvent(QKeyEvent* event) {
  if (!Explorable()) return QWidget::keyPressEvent(event);
  // On whole extents the step is a whole number of at least 1: a span of 25 steps 2, and a span of
  // 5 steps 1.
  const double step = extent_.whole ? std::max(1.0, std::floor(span_.Width() / kPanParts)) : span_.Width() / kPanParts;
  const double middle = (Columns() - 1) / 2.0;
  switch (event->key()) {
    case Qt::Key_Left: SetSpan(PanSpan(span_, extent_, -step)); break;
    case Qt::Key_Right: SetSpan(PanSpan(span_, extent_, step)); break;
    case Qt::Key_Plus:
    // The Plus and Equal keys both zoom in by half around the middle column.
    case Qt::Key_Equal: SetSpan(ZoomSpanAround(span_, extent_, middle, Columns(), kKeyZoom)); break;
    case Qt::Key_Minus: SetSpan(ZoomSpanAround(span_, extent_, middle, Columns(), 1 / kKeyZoom)); break;
    case Qt::Key_Home: ShowWholeFile(); break;
    case Qt::Key_Escape:
      pinned_.reset();
      update();
      break;
    // Other keys go to QWidget, which leaves them to the parent.
    default: QWidget::keyPressEvent(event); return;
  }
}

void GraphPlot::leaveEvent(QEvent*) {
  hover_.reset();
  update();
}

void GraphPlot::contextMenuEvent(QContextMenuEvent* event) {
  // Only a mouse-triggered menu moves the hover place to the pointer; a keyboard menu keeps the
  // cursor where it was.
  if (event->reason() == QContextMenuEvent::Mouse) Hover(event->pos().x());
  emit contextMenuWanted(event->globalPos());
}

}  // namespace pindaro
