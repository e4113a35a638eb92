// A read-only list of one-line rows of the same height, drawn straight from a
// model: only the rows on screen are ever asked for, so a list of ten million
// rows costs no more to show, grow or scroll than a list of ten. Rows are
// picked as in any list (click, Shift, Ctrl, drag, the arrow and page keys,
// Ctrl+A) and Ctrl+C copies the rows picked, each followed by a line end.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QPointer>
#include <utility>
#include <vector>

namespace pindaro {

class LineView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit LineView(QWidget* parent = nullptr);

  // The rows are the model's rows of column 0, shown as their display text.
  void setModel(QAbstractItemModel* model);
  QAbstractItemModel* model() const { return model_; }

  int RowCount() const;
  QString RowText(int row) const;
  // The rows picked, in order, each followed by a line end.
  QString SelectedText() const;
  // The rows picked, as ascending, disjoint ranges of first and last row.
  const std::vector<std::pair<int, int>>& SelectedRanges() const { return selected_; }
  bool IsSelected(int row) const;
  void CopySelection() const;

  // Where row `row` is drawn in the viewport (it may lie outside it), and
  // which row is drawn at height `y` (-1 for none).
  QRect RowRect(int row) const;
  int RowAt(int y) const;
  void ScrollToRow(int row);
  void ScrollToBottom();
  bool AtBottom() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int RowHeight() const;
  int VisibleRows() const;
  void UpdateScrollBars();
  void RowsInserted();
  void Reset();
  // A pick as a click makes it: the row alone, a range from the anchor
  // (extend), or the row added or taken away (toggle).
  void Pick(int row, bool extend, bool toggle);
  void SetRange(int first, int last, bool keepOthers);
  void ToggleRow(int row);

  QPointer<QAbstractItemModel> model_;
  std::vector<std::pair<int, int>> selected_;
  int anchor_ = 0;
  int current_ = 0;
  int widest_ = 0;  // the widest row drawn so far, in pixels
};

}  // namespace pindaro
