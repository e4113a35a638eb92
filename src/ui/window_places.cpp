#include "ui/window_places.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

namespace pindaro {
namespace {

// How much of a title bar must lie on a screen for the user to take hold of
// it and drag the window back.
constexpr int kGrip = 64;
constexpr int kTitleBar = 24;
// What a window manager's frame adds around the client area at most, before
// the first show tells us: a title bar and borders.
constexpr QMargins kFrame(8, 32, 8, 8);

constexpr char kTried[] = "pindaroPlaceTried";
constexpr char kRestored[] = "pindaroPlaceRestored";
constexpr char kNormal[] = "pindaroNormalPlace";

qint64 Overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isEmpty() ? 0 : qint64{both.width()} * both.height();
}

qint64 Distance2(const QPoint& a, const QPoint& b) {
  const qint64 dx = a.x() - b.x(), dy = a.y() - b.y();
  return dx * dx + dy * dy;
}

QList<QRect> ScreenAreas() {
  QList<QRect> areas;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) areas.append(primary->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) areas.append(screen->availableGeometry());
  return areas;
}

// A kept place as numbers a screen could give: a damaged or hand-edited
// settings file may hold any, and a frame is reckoned around them. Sizes and
// corners far beyond any screen are brought within its reach; a place of no
// size is none.
QRect WithinReach(const QRect& kept) {
  constexpr qint64 kFar = 1 << 20;
  const qint64 width = qint64{kept.right()} - kept.left() + 1, height = qint64{kept.bottom()} - kept.top() + 1;
  if (width <= 0 || height <= 0) return {};
  return {static_cast<int>(std::clamp<qint64>(kept.left(), -kFar, kFar)),
          static_cast<int>(std::clamp<qint64>(kept.top(), -kFar, kFar)), static_cast<int>(std::min(width, kFar)),
          static_cast<int>(std::min(height, kFar))};
}

void Restore(QWidget* window) {
  const QSettings settings;
  const QString key = WindowPlaces::Key(window->objectName());
  const QRect saved = WithinReach(settings.value(key + QStringLiteral("/place")).toRect());
  if (!saved.isValid()) return;
  const bool resizable = window->minimumSize() != window->maximumSize();
  const QRect client(saved.topLeft(), resizable ? saved.size() : window->size());
  const QRect frame = PlaceOnScreens(client.marginsAdded(kFrame), ScreenAreas());
  // The client area, not the frame: a frame's place given before the window
  // manager has framed the window is taken for the client's, and the window
  // would creep up by its title bar at every start.
  window->setGeometry(frame.marginsRemoved(kFrame));
  if (resizable && settings.value(key + QStringLiteral("/maximized")).toBool())
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
  window->setProperty(kRestored, true);
}

bool Normal(const QWidget* window) {
  return !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void Save(const QWidget* window) {
  QSettings settings;
  const QString key = WindowPlaces::Key(window->objectName());
  const bool maximized = window->isMaximized() || window->isFullScreen();
  settings.setValue(key + QStringLiteral("/maximized"), maximized);
  // The place it comes back to from maximised stays the one it was left at;
  // a minimised window's is where it stood before, not wherever the task bar
  // put it.
  const QVariant normal = window->property(kNormal);
  if (!maximized)
    settings.setValue(key + QStringLiteral("/place"),
                      Normal(window) || !normal.isValid() ? window->geometry() : normal.toRect());
}

}  // namespace

QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& areas) {
  if (areas.isEmpty()) return frame;
  QRect desktop;
  for (const QRect& area : areas) desktop |= area;
  const QRect title(frame.left(), frame.top(), frame.width(), std::min(frame.height(), kTitleBar));
  // One larger than all the screens together was left by no user.
  const bool fits = frame.width() <= desktop.width() && frame.height() <= desktop.height();
  for (const QRect& area : areas) {
    const QRect held = title.intersected(area);
    if (fits && !held.isEmpty() && held.width() >= std::min(kGrip, frame.width())) return frame;
  }
  // Onto the screen it overlaps most; off all of them, the nearest one.
  const QRect* best = &areas.front();
  for (const QRect& area : areas)
    if (Overlap(frame, area) > Overlap(frame, *best)) best = &area;
  if (Overlap(frame, *best) == 0)
    for (const QRect& area : areas)
      if (Distance2(frame.center(), area.center()) < Distance2(frame.center(), best->center())) best = &area;
  const QSize size = frame.size().boundedTo(best->size());
  const int x = std::clamp(frame.x(), best->left(), best->right() + 1 - size.width());
  const int y = std::clamp(frame.y(), best->top(), best->bottom() + 1 - size.height());
  return {QPoint(x, y), size};
}

bool IsProgramWindow(const QObject* object) {
  if (!object->isWidgetType()) return false;
  const auto* w = static_cast<const QWidget*>(object);
  return w->isWindow() && w->objectName().startsWith(QLatin1String("frm"));
}

bool HasRestoredPlace(const QWidget* window) { return window->property(kRestored).toBool(); }

QString WindowPlaces::Key(const QString& windowName) { return QStringLiteral("windows/") + windowName; }

bool WindowPlaces::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool placed = type == QEvent::Move || type == QEvent::Resize;
  if ((type != QEvent::Show && type != QEvent::Hide && !placed) || !IsProgramWindow(watched)) return false;
  auto* window = static_cast<QWidget*>(watched);
  if (placed) {
    if (Normal(window)) window->setProperty(kNormal, window->geometry());
  } else if (type == QEvent::Hide) {
    Save(window);
  } else if (!window->property(kTried).toBool()) {
    // Only the first show: after that the window is where the user put it.
    window->setProperty(kTried, true);
    Restore(window);
  }
  return false;
}

}  // namespace pindaro
