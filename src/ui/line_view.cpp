/*
 * Implements LineView, which paints only the rows in view, reading each row's display text from
 * column 0 of the model. The vertical scroll bar counts rows, and its value is the top row shown.
 * The selection is a sorted list of disjoint, inclusive row ranges that SetRange and ToggleRow
 * keep merged. anchor_ and current_ give Shift its start point and the keys their position.
 * Inserted rows keep a view that was at the bottom following the end, while removed rows and model
 * resets clear the selection. widest_ only ever grows, as wider rows are painted.
 */
#include "ui/line_view.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace pindaro {
namespace {

constexpr int kMargin = 3;  // pixels left of every row's text

}  // namespace

// StrongFocus lets the view receive the copy, select-all and movement keys from clicks and Tab.
LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
}

void LineView::setModel(QAbstractItemModel* model) {
  if (model_) model_->disconnect(this);
  model_ = model;
  if (model_) {
    connect(model_, &QAbstractItemModel::rowsInserted, this, &LineView::RowsInserted);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &LineView::Reset);
    connect(model_, &QAbstractItemModel::modelReset, this, &LineView::Reset);
    // Changed data only needs a repaint, because row count and selection stay the same.
    connect(model_, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
  }
  // Reset clears the selection and sizes the scroll bars for the new model; a null model counts as
  // zero rows.
  Reset();
}

int LineView::RowCount() const { return model_ ? model_->rowCount() : 0; }

QString LineView::RowText(int row) const {
  if (!model_ || row < 0 || row >= RowCount()) return {};
  return model_->index(row, 0).data(Qt::DisplayRole).toString();
}

// The ranges are ascending, so rows come out in row order, and the last row gets a line end too.
QString LineView::SelectedText() const {
  QString text;
  for (const auto& [first, last] : selected_) {
    for (int row = first; row <= last; ++row) {
      text += RowText(row);
      text += QLatin1Char('\n');
    }
  }
  return text;
}

// upper_bound finds the first range that starts after row, so only the range before it can hold
// row. Example: with (2,4) and (8,9), row 3 lands before (8,9), and (2,4) ends at 4 ≥ 3, so it is
// picked; row 6 finds 4 < 6, so it is not.
bool LineView::IsSelected(int row) const {
  const auto it = std::upper_bound(selected_.begin(), selected_.end(), row,
                                   [](int r, const std::pair<int, int>& range) { return r < range.first; });
  return it != selected_.begin() && std::prev(it)->second >= row;
}

void LineView::CopySelection() const {
  const QString text = SelectedText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// The minimum of 1 keeps the divisions in VisibleRows and RowAt away from zero.
int LineView::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int LineView::VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }

QRect LineView::RowRect(int row) const {
  const int top = (row - verticalScrollBar()->value()) * RowHeight();
  return QRect(0, top, viewport()->width(), RowHeight());
}

int LineView::RowAt(int y) const {
  if (y < 0) return -1;
  // Example: with a row height of 15 and the scroll value at 100, y = 40 gives row 102.
  const int row = verticalScrollBar()->value() + y / RowHeight();
  return row < RowCount() ? row : -1;
}

// Scrolls only as far as needed. Example: with 10 visible rows at value 100, row 115 sets the
// value to 106, which makes it the last full row.
void LineView::ScrollToRow(int row) {
  QScrollBar* bar = verticalScrollBar();
  if (row < bar->value()) {
    bar->setValue(row);
  } else if (row >= bar->value() + VisibleRows()) {
    bar->setValue(row - VisibleRows() + 1);
  }
}

void LineView::ScrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

bool LineView::AtBottom() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void LineView::UpdateScrollBars() {
  QScrollBar* v = verticalScrollBar();
  // With 25 rows and 10 visible, the range is 0 to 15, so the last page is full. The horizontal
  // range is in pixels and covers the widest row plus both margins.
  v->setRange(0, std::max(0, RowCount() - VisibleRows()));
  v->setPageStep(VisibleRows());
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, widest_ + 2 * kMargin - viewport()->width()));
  h->setPageStep(viewport()->width());
  h->setSingleStep(fontMetrics().averageCharWidth());
}

// Growing costs the same however many rows there are: nothing is laid out.
void LineView::RowsInserted() {
  // This has to be read before the range grows, because afterwards the maximum has moved and
  // AtBottom would be false.
  const bool follow = AtBottom();
  UpdateScrollBars();
  if (follow) ScrollToBottom();
  viewport()->update();
}

// widest_ is kept, so the horizontal range never shrinks here.
void LineView::Reset() {
  selected_.clear();
  anchor_ = current_ = 0;
  UpdateScrollBars();
  viewport()->update();
}

void LineView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int first = verticalScrollBar()->value();
  // The inclusive end draws one row more than VisibleRows, which covers a partly visible last row.
  // With no rows, last is -1 and nothing is drawn.
  const int last = std::min(RowCount() - 1, first + VisibleRows());
  const int x = kMargin - horizontalScrollBar()->value();
  const QPalette& pal = palette();
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  bool wider = false;
  for (int row = first; row <= last; ++row) {
    const QRect rect = RowRect(row);
    const QString text = RowText(row);
    const bool picked = IsSelected(row);
    if (picked) painter.fillRect(rect, pal.brush(group, QPalette::Highlight));
    painter.setPen(pal.color(group, picked ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(rect.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    const int width = fontMetrics().horizontalAdvance(text);
    // Only painted rows are measured, so the horizontal range grows as wider rows scroll into
    // view.
    if (width > widest_) {
      widest_ = width;
      wider = true;
    }
    if (row == current_ && hasFocus()) {
      painter.setPen(QPen(pal.color(group, QPalette::Text), 1, Qt::DotLine));
      painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
  }
  if (wider) UpdateScrollBars();
}

void LineView::resizeEvent(QResizeEvent* event) {
  // Read before the base resize changes the viewport height, and with it the maximum.
  const bool follow = AtBottom();
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  if (follow) ScrollToBottom();
}

void LineView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // Row height and the horizontal step both come from the font.
  if (event->type() == QEvent::FontChange) UpdateScrollBars();
}

// Ranges that overlap the new one, or touch it with no gap, are absorbed into it. Example: with
// (2,4) and (8,9), SetRange(5, 7, true) widens to (2,7) and then to (2,9), leaving a single range.
void LineView::SetRange(int first, int last, bool keepOthers) {
  if (first > last) std::swap(first, last);
  if (!keepOthers) selected_.clear();
  std::vector<std::pair<int, int>> merged;
  merged.reserve(selected_.size() + 1);
  bool placed = false;
  for (const auto& range : selected_) {
    if (range.second + 1 < first) {
      merged.push_back(range);
    } else if (last + 1 < range.first) {
      // The new range goes in front of the first range that lies wholly after it, which keeps the
      // order.
      if (!placed) merged.emplace_back(first, last), placed = true;
      merged.push_back(range);
    } else {
      first = std::min(first, range.first);
      last = std::max(last, range.second);
    }
  }
  if (!placed) merged.emplace_back(first, last);
  selected_ = std::move(merged);
}

// An unpicked row merges in like a one-row range. A picked row splits its range; for example,
// toggling 5 in (2,9) leaves (2,4) and (6,9).
void LineView::ToggleRow(int row) {
  if (!IsSelected(row)) {
    SetRange(row, row, true);
    return;
  }
  std::vector<std::pair<int, int>> split;
  for (const auto& [first, last] : selected_) {
    if (row < first || row > last) {
      split.emplace_back(first, last);
      continue;
    }
    if (first < row) split.emplace_back(first, row - 1);
    if (row < last) split.emplace_back(row + 1, last);
  }
  selected_ = std::move(split);
}

// Rows outside the model are ignored. Extending keeps the anchor, and extending with toggle
// (Ctrl+Shift) keeps the other ranges.
void LineView::Pick(int row, bool extend, bool toggle) {
  if (row < 0 || row >= RowCount()) return;
  if (extend) {
    SetRange(anchor_, row, toggle);
  } else if (toggle) {
    ToggleRow(row);
    anchor_ = row;
  } else {
    SetRange(row, row, false);
    anchor_ = row;
  }
  current_ = row;
  ScrollToRow(row);
  viewport()->update();
}

void LineView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const int row = RowAt(event->position().toPoint().y());
  // Clicks below the last row pick nothing.
  if (row < 0) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  Pick(row, mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier));
}

void LineView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // The clamp makes a drag beyond the top or bottom edge pick the row at that edge.
  const int y = std::clamp(event->position().toPoint().y(), 0, std::max(0, viewport()->height() - 1));
  const int row = RowAt(y);
  // Picking only when the row changes avoids repeating the same pick on every move within a row.
  if (row >= 0 && row != current_) Pick(row, true, event->modifiers().testFlag(Qt::ControlModifier));
}

void LineView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) return CopySelection();
  if (event->matches(QKeySequence::SelectAll)) {
    if (RowCount() > 0) SetRange(0, RowCount() - 1, false);
    viewport()->update();
    return;
  }
  const int rows = RowCount();
  int target = current_;
  switch (event->key()) {
    // Targets may fall outside the rows; they are clamped below. Example: current 3 with PageUp
    // and 10 visible rows gives -7, which becomes 0.
    case Qt::Key_Up: target = current_ - 1; break;
    case Qt::Key_Down: target = current_ + 1; break;
    case Qt::Key_PageUp: target = current_ - VisibleRows(); break;
    case Qt::Key_PageDown: target = current_ + VisibleRows(); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = rows - 1; break;
    default: return QAbstractScrollArea::keyPressEvent(event);
  }
  // With no rows, the movement keys are consumed and do nothing.
  if (rows == 0) return;
  Pick(std::clamp(target, 0, rows - 1), event->modifiers().testFlag(Qt::ShiftModifier), false);
}

}  // namespace pindaro
