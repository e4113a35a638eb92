/*
 * Builds Qt widgets and menus from static tables of specs, turning twip coordinates into pixels,
 * and gives every window the same handling of fonts, captions, client size, screen placement and
 * close. BuildControls walks its table in order and looks up each control's host by object name
 * among widgets already made, so a frame has to come before the controls it holds.
 * FitCaptionsToFont and SetClientSizeTwips work on widgets that already exist, so they run after
 * BuildControls and BuildMenus. ReleaseOnClose hangs a CloseRelease filter on the window, and the
 * window owns it.
 */
#include "ui/controls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "ui/line_view.h"

namespace pindaro {
namespace {

// Watches its parent window's close: the window's own handling runs first,
// here, so that the release sees whether it accepted.
class CloseRelease : public QObject {
 public:
  // Parenting the filter to the window means it is deleted with the window, and parent() is how
  // eventFilter recognises that window.
  CloseRelease(QWidget* window, std::function<void()> release) : QObject(window), release_(std::move(release)) {
    window->installEventFilter(this);
  }

 protected:
  // QWidget::event is protected, but QObject::event is public and virtual. The cast lets the
  // filter run the window's own close handling, which still dispatches to its override, before
  // checking whether the close was accepted.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != parent() || event->type() != QEvent::Close) return false;
    static_cast<QObject*>(watched)->event(event);
    if (event->isAccepted()) release_();
    return true;  // handled: the window must not see the close twice
  }

 private:
  std::function<void()> release_;
};

// A push button whose caption wraps onto several lines, as a tall, narrow
// button needs; text() keeps the caption as one line.
class WrappingButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  // The style draws the bevel from an option with its text cleared, so it does not also draw a
  // one-line caption. The caption is then drawn word-wrapped inside a 3-pixel inset. The pen
  // follows the enabled state, so a disabled button's caption greys out.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(rect().adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWordWrap, text());
  }
};

// Every alignment includes AlignTop, so a caption that wraps starts at the top of its box. Left
// uses the shared return at the end.
Qt::Alignment ToQt(Align a) {
  switch (a) {
    case Align::Center: return Qt::AlignHCenter | Qt::AlignTop;
    case Align::Right: return Qt::AlignRight | Qt::AlignTop;
    case Align::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

QWidget* FindParent(QWidget* top, const char* name) {
  if (!name) return top;
  if (auto* w = top->findChild<QWidget*>(QString::fromUtf8(name))) return w;
  return top;
}

// A Line spec holds two end points instead of a size. It is horizontal only when both y values are
// equal; any other pair is drawn as a vertical line at x1. Example: left 150, top 300, width 1500,
// height 300 gives x1 10, y1 20, x2 100, y2 20, so the line is horizontal with geometry (10, 20,
// 91, 1). The +1 keeps both end pixels.
QWidget* MakeLine(QWidget* parent, const ControlSpec& c) {
  auto* line = new QFrame(parent);
  const int x1 = TwipsToPixels(c.left), y1 = TwipsToPixels(c.top);
  const int x2 = TwipsToPixels(c.width), y2 = TwipsToPixels(c.height);
  const bool horizontal = (y1 == y2);
  line->setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  if (horizontal)
    line->setGeometry(std::min(x1, x2), y1, std::abs(x2 - x1) + 1, 1);
  else
    line->setGeometry(x1, std::min(y1, y2), 1, std::abs(y2 - y1) + 1);
  return line;
}

}  // namespace

// A pointSize of 0 takes the kind's default: 8.25 for Sans and 9.75 for Fixed and Terminal.
// Default with 0 keeps the application's font size, and a negative size is never applied. The
// families are tried in the listed order.
QFont ProgramFont(FontKind kind, double pointSize, bool bold) {
  QFont font;
  switch (kind) {
    case FontKind::Default: font = QFont(); break;
    case FontKind::Sans:
      font = QFont(QStringLiteral("MS Sans Serif"));
      font.setStyleHint(QFont::SansSerif);
      // Arial's metrics (Liberation Sans) come nearest to MS Sans Serif; the
      // wider DejaVu Sans clips captions in controls sized for it.
      font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                        QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
      if (pointSize == 0) pointSize = 8.25;
      break;
    case FontKind::Fixed:
    case FontKind::Terminal:
      // Starting from the system fixed font puts its family last in the list, so some monospaced
      // face is always named.
      font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      font.setStyleHint(QFont::TypeWriter);
      font.setFixedPitch(true);
      font.setFamilies({kind == FontKind::Terminal ? QStringLiteral("Terminal") : QStringLiteral("Courier"),
                        QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), font.family()});
      if (pointSize == 0) pointSize = 9.75;
      break;
  }
  if (pointSize > 0) font.setPointSizeF(pointSize);
  font.setBold(bold);
  return font;
}

// Controls are created in table order. A parent name that matches no widget made so far leaves the
// control on `parent` itself.
void BuildControls(QWidget* parent, std::span<const ControlSpec> controls) {
  for (const ControlSpec& c : controls) {
    QWidget* host = FindParent(parent, c.parent);
    const QString text = QString::fromUtf8(c.text);
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::Label: {
        auto* label = new QLabel(text, host);
        label->setAlignment(ToQt(c.align));
        if (c.border) label->setFrameStyle(QFrame::Box | QFrame::Plain);
        w = label;
        break;
      }
      case ControlKind::Button: w = new QPushButton(text, host); break;
      case ControlKind::WrappingButton: w = new WrappingButton(text, host); break;
      case ControlKind::CheckBox: w = new QCheckBox(text, host); break;
      case ControlKind::OptionButton: w = new QRadioButton(text, host); break;
      case ControlKind::Frame: w = new QGroupBox(text, host); break;
      case ControlKind::TextBox: {
        auto* box = new QPlainTextEdit(host);
        box->setPlainText(text);
        w = box;
        break;
      }
      case ControlKind::HScrollBar: w = new QScrollBar(Qt::Horizontal, host); break;
      case ControlKind::ComboBox: {
        auto* box = new QComboBox(host);
        box->setEditable(false);
        w = box;
        break;
      }
      case ControlKind::Picture: {
        auto* picture = new QLabel(host);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = picture;
        break;
      }
      case ControlKind::Line: w = MakeLine(host, c); break;
      case ControlKind::ListView: w = new LineView(host); break;
      case ControlKind::EditBox: w = new QLineEdit(text, host); break;
      case ControlKind::CheckList: w = new QListWidget(host); break;
      case ControlKind::EditableList: {
        auto* box = new QComboBox(host);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        w = box;
        break;
      }
    }
    // Line controls skip this geometry because MakeLine already placed them from their end points.
    w->setObjectName(QString::fromUtf8(c.name));
    if (c.kind != ControlKind::Line)
      w->setGeometry(TwipsToPixels(c.left), TwipsToPixels(c.top), TwipsToPixels(c.width), TwipsToPixels(c.height));
    // toolTip has to be non-null, because it is dereferenced here; only a non-empty text sets a
    // tip.
    if (*c.toolTip) w->setToolTip(QString::fromUtf8(c.toolTip));
    // A control that asks for nothing special keeps inheriting its parent's font.
    if (c.font != FontKind::Default || c.pointSize > 0 || c.bold) w->setFont(ProgramFont(c.font, c.pointSize, c.bold));
    QPalette pal = w->palette();
    // kNoColor lies above the 24-bit range, so it never equals a real colour. Setting both
    // WindowText and ButtonText colours labels and buttons alike.
    if (c.color != kNoColor) {
      pal.setColor(QPalette::WindowText, QColor::fromRgb(c.color));
      pal.setColor(QPalette::ButtonText, QColor::fromRgb(c.color));
    }
    // Without autoFillBackground, the Window colour would not be painted behind the control.
    if (c.background != kNoColor) {
      pal.setColor(QPalette::Window, QColor::fromRgb(c.background));
      w->setAutoFillBackground(true);
    }
    w->setPalette(pal);
    w->setEnabled(c.enabled);
    // A control left visible appears when its parent is shown.
    if (!c.visible) w->hide();
  }
}

// For example, "lblCnl" and 3 give "lblCnl(3)", the same form ControlTable::Indexed builds, so
// names made either way match. The base is read as Latin-1.
QString IndexedName(const char* base, int i) {
  return QString::fromLatin1(base) + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
}

// Any level other than 0 adds an item to the most recent title. Items that come before the first
// title are dropped.
void BuildMenus(QMenuBar* bar, std::span<const MenuSpec> menus) {
  QMenu* current = nullptr;
  for (const MenuSpec& m : menus) {
    const QString text = QString::fromUtf8(m.text);
    if (m.level == 0) {
      current = bar->addMenu(text);
      current->setObjectName(QString::fromUtf8(m.name));
      // The title's action gets the name plus "Title", so that it and the QMenu do not share a
      // name.
      current->menuAction()->setObjectName(QString::fromUtf8(m.name) + QStringLiteral("Title"));
      continue;
    }
    if (!current) continue;
    QAction* action = (text == QStringLiteral("-")) ? current->addSeparator() : current->addAction(text);
    action->setObjectName(QString::fromUtf8(m.name));
  }
}

// Only right-aligned, non-empty labels are checked, and a label that already fits is left alone.
// Example: a label spanning x 100 to 199 that needs 130 pixels keeps its right edge and moves its
// left to 70. If it needed 250, the left would stop at 0 with width 200, and the font would then
// shrink by 0.25 pt at a time until the text fits or the size reaches 6 pt.
void FitCaptionsToFont(QWidget* client) {
  for (QLabel* label : client->findChildren<QLabel*>()) {
    if (!(label->alignment() & Qt::AlignRight) || label->text().isEmpty()) continue;
    QRect r = label->geometry();
    // The extra pixel leaves room so the last glyph is not clipped.
    const int need = label->fontMetrics().horizontalAdvance(label->text()) + 1;
    if (need <= r.width()) continue;
    r.setLeft(std::max(0, r.right() + 1 - need));
    label->setGeometry(r);
    QFont font = label->font();
    while (QFontMetrics(font).horizontalAdvance(label->text()) + 1 > r.width() && font.pointSizeF() > 6) {
      font.setPointSizeF(font.pointSizeF() - 0.25);
    }
    label->setFont(font);
  }
  // Check boxes only grow in height, up to their size hint; their width stays as laid out.
  for (QCheckBox* box : client->findChildren<QCheckBox*>()) {
    const int need = box->sizeHint().height();
    if (box->height() < need) box->resize(box->width(), need);
  }
}

// With fixed, both the central widget and the window are locked, and the window is the client size
// plus the menu bar's size-hint height. Without it, the central widget's minimum is cleared so the
// user can shrink the window below the first size.
void SetClientSizeTwips(QMainWindow* window, int widthTwips, int heightTwips, bool fixed) {
  auto* central = window->centralWidget();
  const QSize client(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
  if (central && fixed) central->setFixedSize(client);
  if (central && !fixed) central->setMinimumSize(0, 0);
  const int menuHeight = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
  const QSize total(client.width(), client.height() + menuHeight);
  if (fixed)
    window->setFixedSize(total);
  else
    window->resize(total);
}

// The filter is deliberately not kept: the window owns it.
void ReleaseOnClose(QWidget* window, std::function<void()> release) { new CloseRelease(window, std::move(release)); }

// What a window manager's title bar and borders add around a client area,
// at most, in pixels of a border's width.
constexpr int kFrameAllowance = 8;

// Example: with a free area spanning x 0 to 1919 and a frame 400 wide at x 1800, x becomes
// min(1800, 1520) = 1520. A frame wider than the area is aligned to its left edge. With no screen
// at all, nothing moves.
void KeepOnScreen(QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // Before the first show the frame is not known yet: the client area stands
  // for it, with room for a title bar and borders.
  QRect frame = window->frameGeometry();
  // For a hidden window, the frame is padded by 16 pixels in width and 48 in height.
  if (!window->isVisible()) frame.adjust(0, 0, 2 * kFrameAllowance, 6 * kFrameAllowance);
  const int x = std::max(area.left(), std::min(frame.x(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.y(), area.bottom() + 1 - frame.height()));
  if (x != frame.x() || y != frame.y()) window->move(x, y);
}

// The text is elided against the label's current width, so the label needs its final geometry
// first. The tool tip always carries the full text.
void SetElidedText(QLabel* label, const QString& text) {
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
  label->setToolTip(text);
}

}  // namespace pindaro
