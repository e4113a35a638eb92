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
  // Writes the values a decode of the panel's frame found for its rows, each
  // with its note as the row's tool tip; the other rows keep what they show,
  // dimmed as older than the frame beside them. Without a frame (an empty
  // decode and index -1) every row that holds a value is older.
  void Apply(const RudakDecode& decode, const PanelFrame& frame);
  // Whether row `row` shows a value from another frame than the panel's.
  bool RowOlder(int row) const;
  // lblFrameNote: which of its unit's frames the panel shows (RudakPanelNote).
  QLabel* FrameNote() const { return note_; }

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
  PanelFrame onShow_;                            // the frame the panel stands for
  QLabel* note_ = nullptr;
};

// The panel, created hidden and filled when it does not exist.
FrmRudakPanel* EnsureRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel);
// Shows the panel (creating it when needed) and brings it to the front.
FrmRudakPanel* ShowRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel);
// Shows the panel when it is not on screen, leaving the focus where it is: the
// auto view opens panels while the user steps through frames elsewhere.
void ShowRudakPanelQuietly(AppContext& app, TlmWindows& windows, RudakPanel panel);
void HideRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel);

// The unit's decoder on the unit's last frame up to the frame on show (the
// frame on show itself when it is the unit's), with its window steps: the
// values into the unit's panels, then "Auto Data View" and "Show Raw Data" of
// the Rudak Telemetry Data window. Without such a frame the unit's panels say
// so. Acts only on a loaded TLM capture with a frame on show.
void RunRudakDecoder(AppContext& app, TlmWindows& windows, RudakUnit unit);
// The unit's panels that exist follow the frame on show to the unit's last
// frame up to it, opening nothing.
void FollowUnitPanels(AppContext& app, TlmWindows& windows, RudakUnit unit);
// No frame is on show: the panels that exist keep their values, dimmed as
// older, and say so.
void ShowNoFrameOnPanels(AppContext& app, TlmWindows& windows);

}  // namespace pindaro
