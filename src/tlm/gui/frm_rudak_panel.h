// The four RUDAK channel panels: one line per channel row (number,
// description, value, units) of one unit's channel group.
#pragma once

#include <QMainWindow>
#include <array>
#include <vector>

#include "tlm/rudak_decoders.h"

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
  // Writes the values a decode found for this panel's rows, each with its
  // note as the row's tool tip; the other rows keep what they show.
  void Apply(const RudakDecode& decode);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TlmWindows& windows_;
  RudakPanel panel_;
  // Each row's labels: lblChanlNum, lblChanl, lblChanlData, lblUnits.
  std::vector<std::array<QLabel*, 4>> rows_;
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
