// Building windows from tables of their controls, and the conventions every
// window of the program follows.
#pragma once

#include <QFont>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QLabel;
class QWidget;
class QMainWindow;
class QMenuBar;

namespace pindaro {

// Window and control places are given in twips; 15 twips make one pixel.
constexpr int TwipsToPixels(int twips) { return (twips + 7) / 15; }

// clang-format off
enum class ControlKind {
  Label, Button, CheckBox, OptionButton, Frame, TextBox, HScrollBar,
  ComboBox,  // a drop-down list the user can only choose from
  Picture,   // a drawing area showing an image
  Line,  // left, top = first end point; width, height = second end point
  // clang-format on
  WrappingButton,  // a push button whose caption wraps onto several lines
  ListView,        // a LineView: uniform rows of a model the window sets, any of them picked
  EditBox,         // one line of text the user types
  EditableList,    // a drop-down list whose entry the user may also type
  CheckList,       // rows of a QListWidget the window fills, each ticked or not by the user
};
enum class FontKind { Default, Sans, Fixed, Terminal };
enum class Align { Left, Center, Right };

inline constexpr QRgb kNoColor = 0x01000000;  // outside the 24-bit range

struct ControlSpec {
  const char* name;
  ControlKind kind;
  const char* text = "";
  const char* toolTip = "";
  int left = 0, top = 0, width = 0, height = 0;
  const char* parent = nullptr;  // name of the frame that holds the control
  Align align = Align::Left;
  QRgb color = kNoColor;  // text colour
  QRgb background = kNoColor;
  FontKind font = FontKind::Default;
  double pointSize = 0;  // 0: the font kind's default size
  bool bold = false;
  bool enabled = true;
  bool visible = true;
  bool border = false;
};

// Creates the controls on `parent` (objectName = name, geometry from twips).
void BuildControls(QWidget* parent, std::span<const ControlSpec> controls);

// "base(i)": the name of control i of a control array (lblCnl(0) ...).
QString IndexedName(const char* base, int i);

// A control table made at run time, for control arrays whose entries follow
// from a layout (the rows of a panel, the five lines of the graph). It keeps
// the texts its entries point to for as long as it lives.
class ControlTable {
 public:
  const char* Keep(std::string text) { return texts_.emplace_back(std::move(text)).c_str(); }
  const char* Indexed(const char* base, int i) { return Keep(std::string(base) + "(" + std::to_string(i) + ")"); }
  void Add(const ControlSpec& control) { controls_.push_back(control); }
  std::span<const ControlSpec> Controls() const { return controls_; }

 private:
  std::deque<std::string> texts_;  // a deque leaves every text where it is
  std::vector<ControlSpec> controls_;
};

// A menu bar entry: level 0 is a menu title, level 1 an item in the last title.
// A text of "-" makes a separator. Titles become QMenu objects, items QAction
// objects, each named by `name`.
struct MenuSpec {
  const char* name;
  const char* text;
  int level;
};
void BuildMenus(QMenuBar* bar, std::span<const MenuSpec> menus);

// Fonts named by the program, or their nearest installed equivalents.
QFont ProgramFont(FontKind kind, double pointSize = 0, bool bold = false);

// The captions were laid out for a narrower font than the stand-ins we get.
// A right-aligned caption that does not fit grows to the left, where the
// window has free space, and shrinks its font only when it reaches the edge;
// small check boxes grow to show their whole box.
void FitCaptionsToFont(QWidget* client);

// Gives a QMainWindow a fixed client area (below its menu bar) in twips.
void SetClientSizeTwips(QMainWindow* window, int widthTwips, int heightTwips, bool fixed);

// Moves a window that would run off its screen's free area (a place drawn
// for a larger screen, a screen since made smaller) back inside it.
void KeepOnScreen(QWidget* window);

// The text of a label too narrow for it (a file's path), shortened in the
// middle; the whole text is its tool tip.
void SetElidedText(QLabel* label, const QString& text);

// Show: create when needed, make visible, bring to the front. A minimised
// window is restored too, or the front it is brought to is the task bar and
// the user sees nothing happen; a maximised one stays maximised. A new
// window is kept inside the screen.
template <class W, class Factory>
W* ShowWindow(QPointer<W>& holder, Factory&& create) {
  if (!holder) {
    holder = create();
    KeepOnScreen(holder);
  }
  if (holder->windowState() & Qt::WindowMinimized)
    holder->setWindowState((holder->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  holder->show();
  holder->raise();
  holder->activateWindow();
  return holder;
}

// Created hidden when one of its controls is touched before it was shown.
template <class W, class Factory>
W* EnsureWindow(QPointer<W>& holder, Factory&& create) {
  if (!holder) holder = create();
  return holder;
}

// Closing discards the window with everything its controls held.
template <class W>
void CloseWindow(QPointer<W>& holder) {
  if (holder) holder->close();
}

// A window discarded on close lets go of its holder as the close is accepted,
// not at the deferred delete that follows: the next use must build a fresh
// window even before that delete has run. `release` runs after the window's
// own close handling, and only when that accepted the close.
void ReleaseOnClose(QWidget* window, std::function<void()> release);
template <class W, class H>
void ReleaseOnClose(W* window, QPointer<H>& holder) {
  ReleaseOnClose(window, [window, &holder] {
    if (holder.data() == window) holder = nullptr;
  });
}

}  // namespace pindaro
