/*
 * Paints the board's gauges into a grid of fixed-size cells whose column count follows the
 * widget's width, and sets the pace of repaints. Changed paints at once or arms the single-shot
 * pace_ timer so that paints it causes stay at least kPaceMs apart, while Moved drops any pending
 * timer and asks for a paint straight away. paintEvent counts the paint, restarts lastPaint_ and
 * hands each GaugeState to PaintGauge in its CellRect. PaintGauge stacks the title and level, the
 * large value, the meter and its end labels, and the trend box down the cell.
 */
#include "gauge/gui/gauge_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "ui/level_look.h"

namespace pindaro {
namespace {

constexpr int kPad = 8;
// With 20 paints a second this is 50 ms, the shortest gap Changed leaves between paints.
constexpr int kPaceMs = 1000 / GaugeView::kMaxPaintsPerSecond;
const QColor kMeterGround(0xE4, 0xE4, 0xE4);
const QColor kFrame(0x90, 0x90, 0x90);
const QColor kOld(0x80, 0x80, 0x80);

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString LevelText(LimitLevel level) {
  return Q(std::string(LevelMarker(level))) + QLatin1Char(' ') + Q(std::string(LevelName(level)));
}

}  // namespace

GaugeView::GaugeView(const GaugeBoard& board, QWidget* parent) : QWidget(parent), board_(board) {
  setObjectName(QStringLiteral("picGauges"));
  // paintEvent fills its whole rect with the Base colour before drawing, so Qt need not clear the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  pace_.setSingleShot(true);
  // The timer only asks for a paint; paintEvent itself restarts lastPaint_ when the paint happens.
  connect(&pace_, &QTimer::timeout, this, [this] { update(); });
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void GaugeView::Changed() {
  // A pending timer already covers this change, and restarting it would only push the paint later.
  if (pace_.isActive()) return;
  // Before the first paint lastPaint_ is invalid, so a full pace counts as passed and the first
  // change paints at once. If the last paint was 30 ms ago, the timer is armed for the remaining
  // 20 ms.
  const qint64 since = lastPaint_.isValid() ? lastPaint_.elapsed() : kPaceMs;
  if (since >= kPaceMs)
    update();
  else
    pace_.start(static_cast<int>(kPaceMs - since));
}

void GaugeView::Moved() {
  // A pending timer would only ask for another paint right after this one.
  pace_.stop();
  update();
}

// At least one column even when the widget is narrower than a cell; a width of 500 gives 2
// columns.
int GaugeView::Columns() const { return std::max(1, width() / kCellWidth); }

QRect GaugeView::CellRect(int index) const {
  const int columns = Columns();
  // The columns share the width evenly and are never narrower than kCellWidth. With a width of
  // 500, each cell is 250 wide, and index 3 lands at x 250, y 150.
  const int cellWidth = std::max(kCellWidth, width() / columns);
  return {(index % columns) * cellWidth, (index / columns) * kCellHeight, cellWidth, kCellHeight};
}

int GaugeView::heightForWidth(int width) const {
  const int columns = std::max(1, width / kCellWidth);
  const int count = std::max<int>(1, static_cast<int>(board_.gauges().size()));
  // This divides and rounds up: 5 gauges in 2 columns need 3 rows, or 450 px. An empty board still
  // keeps one row, where paintEvent shows its message.
  return (count + columns - 1) / columns * kCellHeight;
}

QSize GaugeView::sizeHint() const {
  // Suggests up to four cells side by side, fewer when there are fewer gauges.
  const int columns = std::min<int>(4, std::max<int>(1, static_cast<int>(board_.gauges().size())));
  return {columns * kCellWidth, heightForWidth(columns * kCellWidth)};
}

void GaugeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Makes the layout ask heightForWidth again for the new width.
  updateGeometry();
}

QImage GaugeView::Picture() {
  // render runs paintEvent into the image, so a picture also counts as a paint and restarts
  // lastPaint_.
  QImage image(size(), QImage::Format_RGB32);
  render(&image);
  return image;
}

void GaugeView::paintEvent(QPaintEvent*) {
  ++paints_;
  // Changed measures the gap from here, so paints that Qt asks for also count towards the pace.
  lastPaint_.start();
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  const std::vector<GaugeState>& gauges = board_.gauges();
  if (gauges.empty()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(kPad, kPad, -kPad, -kPad), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("No channels chosen.\nGauges, Choose Channels... picks them."));
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (std::size_t i = 0; i < gauges.size(); ++i) PaintGauge(painter, gauges[i], CellRect(static_cast<int>(i)));
}

void GaugeView::PaintGauge(QPainter& painter, const GaugeState& g, const QRect& cell) const {
  // Shrinking each cell by 4 px on every side leaves 8 px between neighbouring frames. The
  // half-pixel inset puts the one-pixel frame on pixel centres under antialiasing.
  const QRect box = cell.adjusted(4, 4, -4, -4);
  painter.setPen(kFrame);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  const QRect inner = box.adjusted(kPad, 4, -kPad, -4);
  const QColor text = palette().color(QPalette::WindowText);

  // The name, and the level in words with its marker.
  QFont small = font();
  QFont bold = small;
  bold.setBold(true);
  const QFontMetrics smallMetrics(small);
  const int line = smallMetrics.height();
  QRect top(inner.left(), inner.top(), inner.width(), line);
  QString level;
  // With no level, or with Ok, the level text stays empty and the title gets the whole line.
  if (g.level && *g.level != LimitLevel::Ok) level = LevelText(*g.level);
  painter.setFont(bold);
  // Reserves the level text plus a 6 px gap; the title is elided into what is left.
  const int levelWidth = level.isEmpty() ? 0 : QFontMetrics(bold).horizontalAdvance(level) + 6;
  painter.setPen(text);
  painter.drawText(top.adjusted(0, 0, -levelWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(bold).elidedText(Q(g.text.title), Qt::ElideRight, top.width() - levelWidth));
  if (!level.isEmpty()) painter.drawText(top, Qt::AlignRight | Qt::AlignVCenter, level);

  // The value, large, on its level's ground; an old one greyed with its age.
  QFont large = font();
  large.setPointSizeF(font().pointSizeF() * 2);
  large.setBold(g.level && *g.level != LimitLevel::Ok);
  large.setItalic(g.old);
  const int valueHeight = QFontMetrics(large).height() + 4;
  const QRect valueBox(inner.left(), top.bottom() + 3, inner.width(), valueHeight);
  QString value = QStringLiteral("--");
  // "--" stands when the channel is missing from the data or has no value.
  if (g.inData && g.value)
    value = Q(g.valueText) + (g.text.units.empty() ? QString() : QLatin1Char(' ') + Q(g.text.units));
  QColor valueColour = text;
  if (g.level && *g.level != LimitLevel::Ok) {
    painter.fillRect(valueBox, LevelGround(*g.level));
    // A red ground gets white text and any other ground black.
    valueColour = IsRed(*g.level) ? QColor(Qt::white) : QColor(Qt::black);
  }
  // A level's colours win over the grey of an old value.
  if (g.old && !(g.level && *g.level != LimitLevel::Ok)) valueColour = kOld;
  painter.setFont(large);
  painter.setPen(valueColour);
  painter.drawText(valueBox.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, value);
  QString note;
  if (!g.inData)
    note = QStringLiteral("not in this file");
  else if (g.old)
    note = Q(g.age);
  if (!note.isEmpty()) {
    painter.setFont(small);
    // The note is white only on a value that is white, that is on a red ground, and grey
    // otherwise.
    painter.setPen(valueColour == QColor(Qt::white) ? QColor(Qt::white) : kOld);
    painter.drawText(valueBox.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignBottom, note);
  }

  // The meter: its zones, the value's mark, and the lowest and highest seen.
  const QRectF meter(inner.left(), valueBox.bottom() + 10, inner.width(), 12);
  // Maps a value onto the meter's width through its position in g.range.
  const auto x = [&](double v) { return meter.left() + MeterFraction(g.range, v) * meter.width(); };
  painter.setPen(Qt::NoPen);
  painter.setBrush(kMeterGround);
  painter.drawRect(meter);
  if (g.limits) {
    for (const MeterZone& z : GaugeMeterZones(*g.limits, g.range)) {
      // Zones are drawn over the grey ground and under the frame drawn next.
      painter.setBrush(z.red ? kRedGround : kYellowGround);
      painter.drawRect(QRectF(QPointF(x(z.from), meter.top()), QPointF(x(z.to), meter.bottom())));
    }
  }
  painter.setPen(kFrame);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(meter);
  painter.setPen(QPen(text, 1));
  // Each seen extreme is a downward triangle 8 px wide whose tip stops 1 px above the meter.
  for (const std::optional<double>& seen : {g.seenLo, g.seenHi}) {
    if (!seen) continue;
    const double at = x(*seen);
    QPainterPath tick;
    tick.moveTo(at - 4, meter.top() - 6);
    tick.lineTo(at + 4, meter.top() - 6);
    tick.lineTo(at, meter.top() - 1);
    tick.closeSubpath();
    painter.fillPath(tick, text);
  }
  // A value that is not finite gets no mark.
  if (g.inData && g.value && std::isfinite(*g.value)) {
    const double at = x(*g.value);
    painter.setPen(QPen(g.old ? kOld : text, 3));
    painter.drawLine(QPointF(at, meter.top() - 2), QPointF(at, meter.bottom() + 2));
  }
  painter.setFont(small);
  painter.setPen(kOld);
  const QRectF ends(meter.left(), meter.bottom() + 1, meter.width(), line);
  // Each end keeps its half, with a gap between, so the two never run together.
  const int half = static_cast<int>(ends.width() / 2) - smallMetrics.horizontalAdvance(QLatin1Char(' '));
  const auto end = [&](double v) {
    return smallMetrics.elidedText(Q(ChannelValueText(g.channel.source, v)), Qt::ElideRight, half);
  };
  painter.drawText(ends, Qt::AlignLeft | Qt::AlignTop, end(g.range.lo));
  painter.drawText(ends, Qt::AlignRight | Qt::AlignTop, end(g.range.hi));

  // The trend of the last values, on the meter's scale.
  const QRectF trend(inner.left(), ends.bottom() + 2, inner.width(),
                     std::max(10.0, inner.bottom() - ends.bottom() - 2));
  painter.setPen(kFrame);
  painter.drawRect(trend);
  if (g.trend.size() >= 2) {
    QPolygonF points;
    // The step fits kGaugeTrend points across the box, and fewer points end at the right edge.
    // With a width of 100 and kGaugeTrend at 11, three points sit at right minus 20, right minus
    // 10 and right.
    const double step = trend.width() / static_cast<double>(kGaugeTrend - 1);
    const double first = trend.right() - step * static_cast<double>(g.trend.size() - 1);
    for (std::size_t k = 0; k < g.trend.size(); ++k)
      points << QPointF(first + step * static_cast<double>(k),
                        trend.bottom() - MeterFraction(g.range, g.trend[k]) * trend.height());
    painter.setPen(QPen(g.old ? kOld : QColor(0x00, 0x00, 0xC0), 1.5));
    painter.drawPolyline(points);
  }
}

}  // namespace pindaro
