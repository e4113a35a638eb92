// The four RUDAK channel panels: one line per channel row (number,
// description, value, units) of one unit's channel group.
#pragma once

#include <QMainWindow>
#include <array>
#include <optional>
#include <vector>

#include "tlm/rudak_decoders.h"
#include "tlm/rudak_limits.h"

class QLabel;

namespace pindaro {

struct AppContext;
class TlmWindows;

class FrmRudakPanel : public QMainWindow {
  Q_OBJECT
 public:
  FrmRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel);

  RudakPanel Panel() const { return panel_; }
  // lblChanlData(row).
  QLabel* DataLabel(int row) const { return rows_[static_cast<std::size_t>(row)][2]; }
  // Writes the values a decode of frame `frame` found for this panel's rows,
  // each with its note as the row's tool tip; the other rows keep what they
  // show, dimmed as older than the frame beside them.
  void Apply(const RudakDecode& decode, const FrameStamp& frame);
  // Whether row `row` shows a value from another frame than the last decoded.
  bool RowOlder(int row) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Writes every row that holds a value, judged against the limits loaded now.
  void ShowRows();

  struct RowValue {
    RudakChannelValue value;
    FrameStamp from;
  };

  AppContext& app_;
  TlmWindows& windows_;
  RudakPanel panel_;
  // Each row's labels: lblChanlNum, lblChanl, lblChanlData, lblUnits.
  std::vector<std::array<QLabel*, 4>> rows_;
  std::vector<std::optional<RowValue>> values_;  // per row, none until decoded
  FrameStamp onShow_;                            // the frame of the last decode
};

// The panel, created hidden and filled when it does not exist.
FrmRudakPanel* EnsureRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel);
// Shows the panel (creating it when needed) and brings it to the front.
FrmRudakPanel* ShowRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel);
// Shows the panel when it is not on screen, leaving the focus where it is: the
// auto view opens panels while the user steps through frames elsewhere.
void ShowRudakPanelQuietly(AppContext& app, TlmWindows& windows, RudakPanel panel);
void HideRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel);

// The unit's decoder on the frame on show, with its window steps: the values
// into the unit's panels, then "Auto Data View" and "Show Raw Data" of the
// Rudak Telemetry Data window. Acts only on a loaded TLM capture.
void RunRudakDecoder(AppContext& app, TlmWindows& windows, RudakUnit unit);

}  // namespace pindaro
