// The main window's keys: its filter on the whole application and the function keys.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTableWidget>

#include "competition/service.h"
#include "core/hardware.h"
#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/modes.h"
#include "race/power.h"
#include "race/state.h"
#include "screen/chartview.h"
#include "screen/displaysettings.h"
#include "screen/gridlayout.h"
#include "screen/laptexts.h"
#include "screen/mainwindow.h"
#include "screen/mainwindowshared.h"
#include "screen/modewindow.h"
#include "screen/paneltexts.h"
#include "screen/pictures.h"
#include "screen/resizer.h"
#include "screen/startlight.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "ui/debugwindow.h"
#include "ui/gridhelpers.h"
#include "ui/infowindow.h"
#include "ui/painting.h"
#include "ui/userstore.h"

using namespace frmmain;

namespace {
bool IsFunctionKey(const VirtualKey& k) {
  return k.Shift == 0 && k.KeyCode >= vk::kF1 && k.KeyCode <= vk::kF1 + 8;
}

// The widget a key reaches first: the focus widget of the key's window, else the window.
bool FirstToSeeKey(const QWidget* w) {
  const QWidget* window = w->window();
  const QWidget* focus = QApplication::focusWidget();
  return w == (focus && focus->window() == window ? focus : window);
}

// A window or control that uses a function key itself says so as Qt asks before a shortcut:
// it accepts the ShortcutOverride (the lap-time window's F9 copy, the start light's F3, the
// black screen's keys).
bool KeyClaimed(QWidget* receiver, const QKeyEvent& key) {
  QKeyEvent ask(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
  ask.ignore();
  QCoreApplication::sendEvent(receiver, &ask);
  return ask.isAccepted();
}
}  // namespace

bool FrmMain::takesKeyOf(QWidget* w, QKeyEvent* event) {
  if (w->window() == this) return isEnabled() && FirstToSeeKey(w);
  // An open menu of the program (the gap panel's picture menu, a grid's menu) has every key:
  // a function key closes it and acts, as the race must not wait for an Esc.
  if (auto* menu = qobject_cast<QMenu*>(w->window())) {
    if (!IsFunctionKey(VirtualKeyFromQt(*event))) return false;
    if (w != menu && w != menu->focusWidget()) return false;
    if (!isVisible() || !isEnabled() || Live().bStartingUp) return false;
    if (QApplication::activeModalWidget()) return false;
    while (QWidget* open = QApplication::activePopupWidget()) {
      if (!qobject_cast<QMenu*>(open)) break;
      open->close();
    }
    return true;
  }
  // F1 to F9 from the program's other non-modal windows (start light, reporter, lap-time
  // window, tool windows), wherever the focus sits: the race must not depend on it.
  if (!IsFunctionKey(VirtualKeyFromQt(*event))) return false;
  if (!isVisible() || !isEnabled() || Live().bStartingUp) return false;
  const Qt::WindowType type = w->window()->windowType();
  if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
  // A modal window keeps the keys, as it keeps the clicks.
  if (QApplication::activeModalWidget()) return false;
  return FirstToSeeKey(w) && !KeyClaimed(w, *event);
}

bool FrmMain::handleKey(QKeyEvent* event) {
  VirtualKey k = VirtualKeyFromQt(*event);
  if (k.KeyCode == 0) return false;
  // A key the focused control does not take travels on to its parents. Where the focus moved
  // while the key's handler was busy (a box open), one of them is now first to see it: the
  // same press, known by the window system's time, does not act again.
  if (event->timestamp() != 0) {
    const LastKey now{event->timestamp(), event->key(), event->modifiers()};
    if (now.time == lastKey_.time && now.key == lastKey_.key && now.mods == lastKey_.mods)
      return false;
    lastKey_ = now;
  }
  const int16_t before = k.KeyCode;
  // A function key is the window's alone. Taken here, it travels on to no control and no
  // parent, where the focus that moved while its window was open would take it a second time.
  // Held down, it presses its button once: a repeat would close the lap-time window again.
  if (IsFunctionKey(k)) {
    if (event->isAutoRepeat()) return true;
    if (k.KeyCode == vk::kF1 && k.Shift == 0 && startRefusedWithoutLapSource()) return true;
    Form_KeyDown(k.KeyCode, k.Shift);
    return true;
  }
  Form_KeyDown(k.KeyCode, k.Shift);
  // Space became the pause key: the focused control does not see it as a click.
  return before == vk::kSpace && k.KeyCode != before;
}

bool FrmMain::startRefusedWithoutLapSource() {
  const SettingsRecord& s = Live();
  // Only a Start that would begin a race; the one that restarts a countdown has begun it.
  if (gRaceArmed || s.bStartPhase || s.bRaceReleased || !MainModel().CmdF[0].bEnabled) return false;
  if (!paneltexts::NoLapSource()) return false;
  MsgBox(paneltexts::kNoLapSourceNotice, vb::Exclamation, AppTitle());
  return true;
}

bool FrmMain::applicationEvent(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    // The window sees each key once, before the control that has the focus.
    auto* key = static_cast<QKeyEvent*>(event);
    if (takesKeyOf(static_cast<QWidget*>(watched), key)) return handleKey(key);
    return false;
  }
  return eventFilter(watched, event);
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fraMore_ && event->type() == QEvent::Resize && lblGraph_) {
    // The place boxes on show stay over their lanes' cells: a new size is no new roster, so
    // the sizing's hiding of them does not apply (a race would lose them until its end).
    std::array<bool, kMaxLanes + 1> placed{};
    for (int i = 1; i <= kMaxLanes; ++i) {
      const QLabel* pic = PicPlatz_[static_cast<size_t>(i)];
      placed[static_cast<size_t>(i)] = pic && !pic->isHidden();
    }
    layoutGridScreen();
    // Once the window follows its size, the lane rows share the new height: also while
    // start-up runs, where the window system maximises a window placed larger than the
    // screen only once it shows, after the grid was laid out for the stored size.
    if (resize1_ && resize1_->Enabled && GridMore_->rowCount() > 1) {
      InitGridMorePlayerResize();
      refitGapRows();
    }
    for (int i = 1; i <= kMaxLanes; ++i) {
      if (placed[static_cast<size_t>(i)]) {
        PicPLATZGridSetzen(static_cast<int16_t>(i), gGridColumns.iColLane, static_cast<int16_t>(i));
      }
    }
    return false;
  }
  if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
      watched->parent() == statusBar() && qobject_cast<QLabel*>(watched)) {
    FitPanelText(static_cast<QLabel*>(watched));
    return false;
  }
  if (resize1_ && watched == centralWidget() && event->type() == QEvent::Resize) {
    resize1_->Adapt();
    if (lbl0_->isVisible()) placeMessageLabel();
    return false;
  }
  if (watched == fraMore_ && event->type() == QEvent::Hide && fraMore_->isHidden() &&
      !switchingScreen_ && Live().iDisplayType == 0) {
    // The wizard and the options window fold the grid screen away when they switch to the
    // two-lane display: the two-lane screen takes its place at once, with the drivers' names.
    ShowTwoLaneScreen();
    return false;
  }
  if (GridMore_ && watched == GridMore_ && event->type() == QEvent::FocusOut) {
    GridMore_LostFocus();
    return false;
  }
  if (GridMore_ && watched == GridMore_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
       event->type() == QEvent::MouseButtonRelease)) {
    if (columnDrag(event)) return true;
    return gridMouse(event);
  }
  if (MSChart1_ && (watched == MSChart1_ || watched == MSChart1_->viewport()) &&
      event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    chartRightClick();
    return true;
  }
  if (GridGAPMore_ && watched == GridGAPMore_->viewport() &&
      event->type() == QEvent::MouseButtonPress) {
    mnuFBD_->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    return true;
  }
  if (watched == timeChart_ && event->type() == QEvent::WindowStateChange &&
      timeChart_->isMinimized()) {
    // Minimised, it is out of sight: F9 brings it back rather than hiding it.
    MainModel().bTimeChartVisible = false;
  }
  return QMainWindow::eventFilter(watched, event);
}
