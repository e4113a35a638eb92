/*
 * Lays out and draws the text with QTextLayout instead of QLabel's own painting. One routine, Lay,
 * gives both the height that heightForWidth reports and the lines that paintEvent draws. Each
 * newline starts a fresh layout below the previous one.
 */
#include "ui/state_line.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace pindaro {

int StateLine::Lay(int width, QPainter* painter) const {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  const QPointF at = contentsRect().topLeft();
  qreal y = 0;
  for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font());
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // When the margins leave zero or less, the width is still one pixel, so the layout keeps
      // making lines.
      line.setLineWidth(std::max(width, 1));
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
    if (painter != nullptr) layout.draw(painter, at);
  }
  return static_cast<int>(std::ceil(y));
}

int StateLine::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  return Lay(width - m.left() - m.right(), nullptr) + m.top() + m.bottom();
}

QSize StateLine::sizeHint() const {
  int widest = 0;
  for (const QString& paragraph : text().split(QLatin1Char('\n')))
    widest = std::max(widest, fontMetrics().horizontalAdvance(paragraph));
  const QMargins m = contentsMargins();
  // The hint is as wide as the longest paragraph left unwrapped, and as tall as its lines at that
  // width.
  return {widest + m.left() + m.right(), heightForWidth(widest + m.left() + m.right())};
}

QSize StateLine::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void StateLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  Lay(contentsRect().width(), &painter);
}

}  // namespace pindaro
