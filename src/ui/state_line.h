// A label for a state that may not fit its width: it wraps at word breaks
// and, where a word (a host name, a path) is wider than the label, inside the
// word, so nothing after it runs off the edge. Its height follows its lines.
#pragma once

#include <QLabel>

namespace pindaro {

class StateLine : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays the text out `width` wide, drawing it when `painter` is given;
  // returns the height it takes.
  int Lay(int width, QPainter* painter) const;
};

}  // namespace pindaro
