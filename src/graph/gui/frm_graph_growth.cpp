#include "graph/gui/frm_graph.h"

#include <QLabel>
#include <QStatusBar>
#include <algorithm>

#include "graph/gui/graph_plot.h"

// The graph of a pass being heard: new frames join its series as they come,
// and it is drawn again at a pace the windows can bear.
namespace pindaro {
namespace {

constexpr qint64 kGrowthRedrawMs = 150;

}  // namespace

void FrmGraph::DataAppended() {
  if (!Current() || !feed_->Grow()) return;
  const std::int64_t count = feed_->ItemCount();
  std::vector<std::size_t> lines;  // the first line of each channel
  std::vector<int> channels;
  for (std::size_t j = 0; j < lines_.series.size(); ++j) {
    if (!lines_.series[j]) continue;
    bool shared = false;
    for (std::size_t i = 0; i < j; ++i) shared = shared || lines_.series[i] == lines_.series[j];
    if (shared) continue;
    lines.push_back(j);
    channels.push_back(lines_.items[j]);
  }
  const std::vector<TimeSeries> added = feed_->SeriesOf(channels, readItems_);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::size_t j = lines[n];
    TimeSeries& series = *lines_.series[j];
    const TimeSeries& more = added[n];
    if (more.empty()) continue;
    series.Append(more);
  }
  // The median spacing settles as a pass goes on: it is found again once a
  // series has grown by a quarter, for one series a batch at most, so that
  // traces that grow alike do not all take their turn in the same batch.
  for (const std::size_t j : lines) {
    std::size_t& measured = gapMeasuredAt_[j];
    TimeSeries& series = *lines_.series[j];
    if (series.size() < measured + measured / 4 + 2) continue;
    series.breakGap = BreakGapOf(series.x);
    measured = series.size();
    break;
  }
  readItems_ = count;
  ShowStatus();
  // A pass in full flow brings a batch every few dozen milliseconds; the
  // graph is drawn again at most every kGrowthRedrawMs of them, the last
  // batch always drawn.
  growing_ = true;
  plotView_->Grow(feed_->Extent());
  growing_ = false;
  if (redrawLater_.isActive()) return;
  if (!lastGrowthRedraw_.isValid() || lastGrowthRedraw_.elapsed() >= kGrowthRedrawMs)
    GrowthRedraw();
  else
    redrawLater_.start(static_cast<int>(kGrowthRedrawMs - lastGrowthRedraw_.elapsed()));
}

void FrmGraph::GrowthRedraw() {
  lastGrowthRedraw_.start();
  if (Current()) Redraw();
}

void FrmGraph::ShowStatus() {
  const QString text = StatusText();
  if (text.isEmpty() && !findChild<QStatusBar*>()) return;
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("barStatus"));
  bar->setSizeGripEnabled(false);
  // A widget of the bar rather than its message: a menu item's status tip
  // passing over the bar replaces the message for good, but only covers a
  // widget while the tip shows.
  auto* label = bar->findChild<QLabel*>(QStringLiteral("lblStatus"));
  if (!label) {
    label = new QLabel(bar);
    label->setObjectName(QStringLiteral("lblStatus"));
    bar->addWidget(label, 1);
  }
  label->setText(text);
  bar->setVisible(!text.isEmpty());
  // The client area keeps its size; the window grows by the bar.
  const QSize client = centralWidget()->size();
  const int menu = menuWidget() ? menuWidget()->sizeHint().height() : 0;
  setFixedSize(client.width(), client.height() + menu + (text.isEmpty() ? 0 : bar->sizeHint().height()));
}

QString FrmGraph::StatusText() const { return QString::fromStdString(feed_->Status()); }

}  // namespace pindaro
