#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <cmath>

#include "graph/gui/frm_graph.h"
#include "graph/gui/graph_plot.h"
#include "ui/controls.h"

// The ticks of the graph's time axis between its two ends.
namespace pindaro {
namespace {

constexpr int kLabelGap = 4;  // pixels kept between two labels' texts

// The part of a label its text covers, centred as the labels are.
QRect TextRect(const QLabel* label) {
  const int wide = label->fontMetrics().horizontalAdvance(label->text());
  const QRect r = label->geometry();
  return {r.center().x() - wide / 2, r.y(), wide, r.height()};
}

}  // namespace

void FrmGraph::KeepTickPlaces() {
  static constexpr const char* kMarks[] = {"Line12", "Line13", "Line14"};
  for (std::size_t i = 0; i < ticks_.size(); ++i) {
    TickWidgets& t = ticks_[i];
    t.label = findChild<QLabel*>(IndexedName("lblX", static_cast<int>(i) + 1));
    t.mark = findChild<QWidget*>(QString::fromLatin1(kMarks[i]));
    t.grid = picGraphBox_->findChild<QWidget*>(QStringLiteral("linex") + QString::number(i + 1));
    t.labelAt = t.label->geometry();
    t.markAt = t.mark->geometry();
    t.gridAt = t.grid->geometry();
  }
}

void FrmGraph::PlaceTicks(const GraphSpan& span, const std::optional<std::vector<GraphFeed::Tick>>& ticks) {
  const bool gridShown = findChild<QCheckBox*>(QStringLiteral("chkX"))->isChecked();
  const QRect start = TextRect(Label(IndexedName("lblX", 0)));
  const QRect end = TextRect(Label(IndexedName("lblX", 4)));
  for (std::size_t i = 0; i < ticks_.size(); ++i) {
    TickWidgets& t = ticks_[i];
    t.used = !ticks || i < ticks->size();
    if (!ticks) {
      t.label->setGeometry(t.labelAt);
      t.mark->setGeometry(t.markAt);
      t.grid->setGeometry(t.gridAt);
    } else if (t.used) {
      const auto column = static_cast<int>(std::lround(ColumnOfPlace(span, (*ticks)[i].place, plotView_->width())));
      const int x = plotView_->mapTo(centralWidget(), QPoint(column, 0)).x();
      t.mark->move(x, t.markAt.y());
      t.grid->move(plotView_->x() + column, t.gridAt.y());
      t.label->move(x - t.labelAt.width() / 2, t.labelAt.y());
      t.label->setText(QString::fromStdString((*ticks)[i].label));
    }
    // A label the ends' own would run into is left out; its mark stays.
    const QRect text = TextRect(t.label).adjusted(-kLabelGap, 0, kLabelGap, 0);
    const bool clear = !ticks || !(text.intersects(start) || text.intersects(end));
    t.label->setVisible(t.used && clear);
    t.mark->setVisible(t.used);
    t.grid->setVisible(t.used && gridShown);
  }
}

}  // namespace pindaro
