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

constexpr int kClickSlack = 3;          // pixels a press may move and still be a click
constexpr double kWheelStep = 0.8;      // the range kept by one notch of the wheel
constexpr double kKeyZoom = 0.5;        // the range kept by one + key
constexpr std::int64_t kPanParts = 10;  // an arrow key pans a tenth of the range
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

void GraphPlot::Reset(std::int64_t count) {
  count_ = count;
  range_ = WholeFile(count);
  hover_.reset();
  pinned_.reset();
  drag_ = Drag::None;
  update();
}

void GraphPlot::SetRange(GraphRange range) {
  if (!Explorable()) return;
  range = ClampRange(range.first, range.last, count_);
  if (range == range_) return;
  range_ = range;
  // A cursor off the new range would point at nothing on screen.
  if (pinned_ && (*pinned_ < range_.first || *pinned_ > range_.last)) pinned_.reset();
  hover_.reset();
  emit rangeChanged();
  update();
}

void GraphPlot::Hover(double x) {
  if (!Explorable()) return;
  const std::int64_t record = RecordAt(x);
  if (hover_ != record) {
    hover_ = record;
    update();
  }
}

void GraphPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!traces_.isNull()) painter.drawImage(0, 0, traces_);
  if (drag_ == Drag::Box) {
    const int left = std::min(pressAt_.x(), dragTo_);
    const QRect box(left, 0, std::abs(dragTo_ - pressAt_.x()) + 1, height());
    painter.fillRect(box, QColor(0, 120, 215, 50));
    painter.setPen(QColor(0, 120, 215));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
  }
  const std::optional<std::int64_t> record = pinned_ ? pinned_ : hoverDrawn_ ? hover_ : std::nullopt;
  if (record && Explorable()) PaintReadout(painter, *record);
}

void GraphPlot::SetHoverDrawn(bool drawn) {
  hoverDrawn_ = drawn;
  update();
}

void GraphPlot::PaintReadout(QPainter& painter, std::int64_t record) {
  const int x = static_cast<int>(std::lround(ColumnOfRecord(range_, record, Columns())));
  painter.setPen(QPen(kCursor, 1, pinned_ ? Qt::SolidLine : Qt::DashLine));
  painter.drawLine(x, 0, x, height() - 1);
  if (!readout_) return;
  const Readout r = readout_(record);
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
    painter.setPen(i < 2 ? QColor(Qt::black) : r.lines[static_cast<std::size_t>(i - 2)].second);
    painter.drawText(box.left() + pad, y, texts[i]);
  }
}

GraphPlot::Readout GraphPlot::CurrentReadout() const {
  const std::optional<std::int64_t> record = CursorRecord();
  if (!record || !readout_) return {};
  return readout_(*record);
}

void GraphPlot::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (!Explorable()) return;
  pressAt_ = event->position().toPoint();
  dragTo_ = pressAt_.x();
  pressRange_ = range_;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && shift))
    drag_ = Drag::Pan;
  else if (event->button() == Qt::LeftButton)
    drag_ = Drag::Box;
}

void GraphPlot::mouseMoveEvent(QMouseEvent* event) {
  const double x = event->position().x();
  if (drag_ == Drag::Pan) {
    const double perColumn = static_cast<double>(pressRange_.Count() - 1) / std::max(1, Columns() - 1);
    const auto records = static_cast<std::int64_t>(std::llround((pressAt_.x() - x) * perColumn));
    SetRange(PanRange(pressRange_, count_, records));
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
  if (std::abs(x - pressAt_.x()) >= kClickSlack) {
    SetRange(ZoomToColumns(range_, count_, pressAt_.x(), x, Columns()));
    update();
    return;
  }
  // A click pins the cursor where it is; a second click frees it.
  pinnedBeforeClick_ = pinned_;
  clickedAt_ = event->timestamp();
  if (pinned_)
    pinned_.reset();
  else
    pinned_ = RecordAt(x);
  update();
}

// The first click of the pair is taken back: a double-click leaves the pin as it was.
void GraphPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  if (clickedAt_ && event->timestamp() - *clickedAt_ <= interval) pinned_ = pinnedBeforeClick_;
  clickedAt_.reset();
  ShowWholeFile();
}

void GraphPlot::wheelEvent(QWheelEvent* event) {
  if (!Explorable()) return;
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  SetRange(ZoomAround(range_, count_, event->position().x(), Columns(), std::pow(kWheelStep, notches)));
  Hover(event->position().x());
  event->accept();
}

void GraphPlot::keyPressEvent(QKeyEvent* event) {
  if (!Explorable()) return QWidget::keyPressEvent(event);
  const std::int64_t step = std::max<std::int64_t>(1, (range_.Count() - 1) / kPanParts);
  const double middle = (Columns() - 1) / 2.0;
  switch (event->key()) {
    case Qt::Key_Left: SetRange(PanRange(range_, count_, -step)); break;
    case Qt::Key_Right: SetRange(PanRange(range_, count_, step)); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: SetRange(ZoomAround(range_, count_, middle, Columns(), kKeyZoom)); break;
    case Qt::Key_Minus: SetRange(ZoomAround(range_, count_, middle, Columns(), 1 / kKeyZoom)); break;
    case Qt::Key_Home: ShowWholeFile(); break;
    case Qt::Key_Escape:
      pinned_.reset();
      update();
      break;
    default: QWidget::keyPressEvent(event); return;
  }
}

void GraphPlot::leaveEvent(QEvent*) {
  hover_.reset();
  update();
}

void GraphPlot::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Mouse) Hover(event->pos().x());
  emit contextMenuWanted(event->globalPos());
}

}  // namespace pindaro
