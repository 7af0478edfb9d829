#include "ui/inputclock.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <map>
#include <vector>

#ifdef TALMEKO_XCB
#include <xcb/xcb.h>
#endif

namespace inputclock {
namespace {

Source gSource;

// The latest stamp any input event carried: where no display server tells its clock, the
// moment a window's drawing reached the screen is taken as just after it.
class LastInput final : public QObject {
 public:
  static LastInput& instance() {
    static LastInput* one = [] {
      auto* s = new LastInput;
      qApp->installEventFilter(s);
      return s;
    }();
    return *one;
  }
  uint64_t stamp = 0;
  bool seen = false;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const uint64_t t = static_cast<QInputEvent*>(e)->timestamp();
        if (!seen || Before(stamp, t)) stamp = t;
        seen = true;
        break;
      }
      default: break;
    }
    return false;
  }
};

#ifdef TALMEKO_XCB
// The X server stamps a property change on one of our windows with its own clock, the clock of
// the input events; the change is made after the drawing was sent, and the server handles a
// connection's requests in order, so the stamp is no earlier than the drawing on the screen.
class ServerClock final : public QAbstractNativeEventFilter {
 public:
  static ServerClock* instance() {
    static ServerClock* clock = [] () -> ServerClock* {
      auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
      if (!x11 || !x11->connection()) return nullptr;
      auto* c = new ServerClock(x11->connection());
      if (c->atom_ == XCB_ATOM_NONE) {
        delete c;
        return nullptr;
      }
      qApp->installNativeEventFilter(c);
      return c;
    }();
    return clock;
  }

  void ask(QWidget* window, Ready ready) {
    const auto id = static_cast<xcb_window_t>(window->winId());
    waiting_[id].push_back(std::move(ready));
    // An empty append changes nothing but is stamped all the same.
    xcb_change_property(conn_, XCB_PROP_MODE_APPEND, id, atom_, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(conn_);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    auto* pn = reinterpret_cast<xcb_property_notify_event_t*>(ev);
    if (pn->atom != atom_) return false;
    auto it = waiting_.find(pn->window);
    if (it == waiting_.end()) return true;
    std::vector<Ready> ready = std::move(it->second);
    waiting_.erase(it);
    for (Ready& r : ready) r(pn->time);
    return true;
  }

 private:
  explicit ServerClock(xcb_connection_t* conn) : conn_(conn) {
    static const char kName[] = "_TALMEKO_DRAWN";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, sizeof(kName) - 1, kName), nullptr);
    if (reply) {
      atom_ = reply->atom;
      free(reply);
    }
  }
  xcb_connection_t* conn_;
  xcb_atom_t atom_ = XCB_ATOM_NONE;
  std::map<xcb_window_t, std::vector<Ready>> waiting_;
};
#endif

#ifdef TALMEKO_XCB
ServerClock* Server() { return ServerClock::instance(); }
#else
void* Server() { return nullptr; }
#endif

}  // namespace

void WatchInput() { LastInput::instance(); }

bool Before(uint64_t a, uint64_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) < 0;
}

void SetSource(Source source) { gSource = std::move(source); }

void Reset() {
  gSource = nullptr;
  LastInput& last = LastInput::instance();
  last.stamp = 0;
  last.seen = false;
}

void StampAfterDrawing(QWidget* window, QObject* context, Ready ready) {
  WatchInput();
  if (!gSource && !Server()) {
    ready(LastInput::instance().stamp + 1);
    return;
  }
  QPointer<QWidget> top = window ? window->window() : nullptr;
  QPointer<QObject> guard = context;
  // After the handler that changed the window has done its work: what it changed is drawn and
  // sent to the screen first, then the stamp is asked for.
  QTimer::singleShot(0, context, [top, guard, ready = std::move(ready)] {
    if (!top || !guard) return;
    if (top->isVisible()) top->repaint();
    Ready answer = [guard, ready](uint64_t stamp) {
      if (guard) ready(stamp);
    };
    if (gSource) {
      gSource(top, std::move(answer));
      return;
    }
#ifdef TALMEKO_XCB
    if (ServerClock* server = Server(); server && top->windowHandle()) {
      server->ask(top, std::move(answer));
      return;
    }
#endif
    answer(LastInput::instance().stamp + 1);
  });
}

}  // namespace inputclock
