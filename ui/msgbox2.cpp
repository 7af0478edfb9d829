#include "ui/msgbox2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "ui/prompts.h"

namespace {
// Design of the window, in twips.
constexpr int kInitialWidth = 2805;
constexpr int kInitialHeight = 1290;
constexpr int kIconLeft = 150;
constexpr int kIconTop = 180;
constexpr int kIconDesignHeight = 510;  // the icon box keeps it while no icon is drawn
constexpr int kButtonTop = 780;
constexpr int kDesignButtonWidth = 1100;
constexpr int kButtonHeight = 350;
constexpr int kButton1DesignLeft = 120;
constexpr int kBelowButtons = kInitialHeight - kButtonTop;  // room under the buttons
constexpr int kTextMargin = 60;                             // between prompt and buttons

QString DisplayText(const QString& prompt) {
  QString t = prompt;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar('\r'), QChar('\n'));
  return t;
}

QStyle::StandardPixmap PixmapFor(int iconId) {
  switch (iconId) {
    case 32513: return QStyle::SP_MessageBoxCritical;
    case 32514: return QStyle::SP_MessageBoxQuestion;
    case 32515: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
  }
}
}  // namespace

MsgBox2Buttons MsgBox2ButtonsFor(int buttons) {
  // The values the program passes are exactly the button set in the low bits plus one icon,
  // so other values are read the same way.
  MsgBox2Buttons b;
  const QString ok = QStringLiteral("OK"), cancel = QStringLiteral("&Abbrechen"),
                retry = QStringLiteral("&Wiederholen"), ignore = QStringLiteral("&Ignorieren"),
                yes = QStringLiteral("&Ja"), no = QStringLiteral("&Nein");
  switch (buttons & 7) {
    case 1:
      b.caption[0] = ok;
      b.caption[1] = cancel;
      break;
    case 2:
      b.caption[0] = cancel;
      b.caption[1] = retry;
      b.caption[2] = ignore;
      break;
    case 3:
      b.caption[0] = yes;
      b.caption[1] = no;
      b.caption[2] = cancel;
      break;
    case 4:
      b.caption[0] = yes;
      b.caption[1] = no;
      break;
    case 5:
      b.caption[0] = retry;
      b.caption[1] = cancel;
      break;
    default: b.caption[0] = ok; break;
  }
  switch (buttons & 0x70) {
    case 16: b.iconId = 32513; break;
    case 32: b.iconId = 32514; break;
    case 48: b.iconId = 32515; break;
    case 64: b.iconId = 32516; break;
    default: b.iconId = 0; break;
  }
  // vb::DefaultButton2 or 3 where the box has that button: a question whose "Ja" throws
  // results away answers Return with "Nein".
  const int def = ((buttons >> 8) & 3) + 1;
  if (def <= 3 && !b.caption[def - 1].isEmpty()) b.defaultButton = def;
  return b;
}

bool MsgBox2Waits(const MsgBox2Buttons& set) {
  for (const QString& c : set.caption)
    if (c == QLatin1String("&Abbrechen") || c == QLatin1String("OK")) return false;
  return !set.caption[0].isEmpty();
}

int MsgBox2Result(const MsgBox2Buttons& set, int pressedButton) {
  if (pressedButton < 1 || pressedButton > 3) {
    // Dismissed: the box's "Abbrechen", or its one "OK".
    for (const QString& c : set.caption)
      if (c == QLatin1String("&Abbrechen")) return mb2::kCancel;
    if (set.caption[0] == QLatin1String("OK")) return mb2::kOK;
    return mb2::kClosed;
  }
  const QString& c = set.caption[pressedButton - 1];
  if (c == QLatin1String("OK")) return mb2::kOK;
  if (c == QLatin1String("&Abbrechen")) return mb2::kCancel;
  if (c == QLatin1String("&Wiederholen")) return mb2::kRetry;
  if (c == QLatin1String("&Ignorieren")) return mb2::kIgnore;
  if (c == QLatin1String("&Ja")) return mb2::kYes;
  return mb2::kNo;
}

QPoint FormPosition(QSize size, QPoint centre, const QRect& screen) {
  int left = centre.x() - size.width() / 2;
  int top = centre.y() - size.height() / 2;
  if (left < screen.left()) left = screen.left();
  if (top < screen.top()) top = screen.top();
  if (left + size.width() > screen.left() + screen.width())
    left = screen.left() + screen.width() - size.width();
  if (top + size.height() > screen.top() + screen.height())
    top = screen.top() + screen.height() - size.height();
  return {left, top};
}

MsgBox2Layout ComputeMsgBox2Layout(int buttons, QSize labelSize, QSize iconSize, int buttonWidth) {
  const int kButtonWidth = std::max(buttonWidth, kDesignButtonWidth);
  const MsgBox2Buttons set = MsgBox2ButtonsFor(buttons);
  const bool withIcon = set.iconId != 0;
  const int lw = labelSize.width(), lh = labelSize.height();
  int count = 0;
  for (const QString& c : set.caption)
    if (!c.isEmpty()) ++count;

  MsgBox2Layout l;
  int windowWidth = count * 1200 + 200;
  int width2 = windowWidth;
  const int iconHeight = withIcon ? iconSize.height() : kIconDesignHeight;
  int labelTop = iconHeight / 2 + kIconTop - lh / 2;  // centred on the icon's middle
  int labelLeft = 0;
  int width = 0;
  if (withIcon) {
    l.icon = QRect(kIconLeft, kIconTop, iconSize.width(), iconSize.height());
    labelLeft = kIconLeft + iconSize.width() + 100;
    width = labelLeft + lw + 200;
  } else {
    labelLeft = 100;
    width = lw + 100 + 200;
    if (windowWidth < width) windowWidth = width;
    labelLeft = windowWidth / 2 - lw / 2;
  }
  windowWidth = width < width2 ? width2 : width;

  int left[3] = {kButton1DesignLeft, 0, 0};
  if (count <= 1) {
    width = labelLeft + lw + 200;
    width2 = kButton1DesignLeft + kButtonWidth + 200;
    if (windowWidth < width2) windowWidth = width2;
    if (windowWidth < width) windowWidth = width;
    left[0] = windowWidth / 2 - kButtonWidth / 2;
  } else {
    for (int i = 0; i < count; ++i) left[i] = 100 + i * (kButtonWidth + 100);
    width2 = left[count - 1] + kButtonWidth + 200;
    if (windowWidth < width2) {
      windowWidth = width2;
    } else {
      const int half = windowWidth / 2;
      if (count == 2) {
        left[0] = half - kButtonWidth - 50;
        left[1] = half + 50;
      } else {
        left[1] = half - kButtonWidth / 2;
        left[0] = left[1] - 100 - kButtonWidth;
        left[2] = left[1] + kButtonWidth + 100;
      }
    }
  }

  // A prompt that would run into the buttons moves them down and grows the box with them.
  int buttonTop = kButtonTop;
  if (labelTop < kTextMargin) labelTop = kTextMargin;
  if (labelTop + lh + kTextMargin > buttonTop) buttonTop = labelTop + lh + kTextMargin;

  l.windowWidth = windowWidth;
  l.windowHeight = buttonTop + kBelowButtons;
  l.label = QRect(labelLeft, labelTop, lw, lh);
  for (int i = 0; i < count; ++i)
    l.button[i] = QRect(left[i], buttonTop, kButtonWidth, kButtonHeight);
  return l;
}

FrmMsgBox::FrmMsgBox(const QString& prompt, int buttons, const QString& title, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmMsgBox"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  // A window of its own even when its owner takes no input (the main window during start-up).
  setEnabled(true);
  setWindowTitle(title.isEmpty() ? AppTitle() : title);
  set_ = MsgBox2ButtonsFor(buttons);

  picIcon_ = new QLabel(this);
  picIcon_->setObjectName(QStringLiteral("PicIcon"));
  picIcon_->hide();
  lblText_ = new QLabel(this);
  lblText_->setObjectName(QStringLiteral("lblText"));
  lblText_->setTextFormat(Qt::PlainText);
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(8.25);
  lblText_->setFont(font);
  lblText_->setText(DisplayText(prompt));

  QSize iconPixels;
  if (set_.iconId != 0) {
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconPixels = QSize(extent, extent);
    picIcon_->setPixmap(
        style()->standardIcon(PixmapFor(set_.iconId), nullptr, this).pixmap(iconPixels));
    bIconShown_ = true;
    picIcon_->show();
  }

  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(set_.caption[i], this);
    b->setObjectName(QStringLiteral("cmdKey%1").arg(i + 1));
    b->setAutoDefault(false);
    b->setVisible(!set_.caption[i].isEmpty());
    connect(b, &QPushButton::clicked, this, [this, i] { press(i + 1); });
    cmdKey_[i] = b;
  }

  // A prompt wider than most of the screen wraps instead of running past its edge.
  int widest = 1000;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    widest = std::max(300, screen->availableGeometry().width() * 3 / 4);
  if (lblText_->sizeHint().width() > widest) lblText_->setWordWrap(true);
  // The label is as large as its text: the size hint can be a pixel short of the lines drawn.
  const int room = lblText_->wordWrap() ? widest : 100000;
  const QSize labelPixels =
      (lblText_->wordWrap() ? QSize() : lblText_->sizeHint())
          .expandedTo(lblText_->fontMetrics()
                          .boundingRect(QRect(0, 0, room, 100000),
                                        int(lblText_->alignment()) |
                                            (lblText_->wordWrap() ? int(Qt::TextWordWrap) : 0),
                                        lblText_->text())
                          .size()) +
      QSize(1, 1);
  // Buttons grow to their longest caption ("&Wiederholen" is wider than the design's button).
  int buttonPixels = 0;
  for (int i = 0; i < 3; ++i)
    if (!set_.caption[i].isEmpty())
      buttonPixels = std::max(buttonPixels, cmdKey_[i]->sizeHint().width());
  layout_ = ComputeMsgBox2Layout(
      buttons, QSize(PixelsToTwips(labelPixels.width()), PixelsToTwips(labelPixels.height())),
      QSize(PixelsToTwips(iconPixels.width()), PixelsToTwips(iconPixels.height())),
      PixelsToTwips(buttonPixels));
  auto toPixels = [](const QRect& r) {
    return QRect(TwipsToPixels(r.left()), TwipsToPixels(r.top()), TwipsToPixels(r.width()),
                 TwipsToPixels(r.height()));
  };
  if (bIconShown_) picIcon_->setGeometry(toPixels(layout_.icon));
  lblText_->setGeometry(toPixels(layout_.label));
  for (int i = 0; i < 3; ++i)
    if (!layout_.button[i].isEmpty()) cmdKey_[i]->setGeometry(toPixels(layout_.button[i]));
  setFixedSize(TwipsToPixels(layout_.windowWidth), TwipsToPixels(layout_.windowHeight));
}

FrmMsgBox::~FrmMsgBox() {
  if (loop_) loop_->quit();
}

QPushButton* FrmMsgBox::button(int index) const {
  return index >= 1 && index <= 3 ? cmdKey_[index - 1] : nullptr;
}

int FrmMsgBox::result() const { return MsgBox2Result(set_, iPressedButton_); }

void FrmMsgBox::press(int index) {
  if (iPressedButton_ != 0) return;
  iPressedButton_ = index;
  hide();
  if (loop_) loop_->quit();
}

void FrmMsgBox::closeEvent(QCloseEvent* event) {
  // A Yes/No question stays until one of its buttons is chosen.
  if (iPressedButton_ == 0 && MsgBox2Waits(set_)) {
    event->ignore();
    return;
  }
  if (iPressedButton_ == 0) iPressedButton_ = 4;
  if (loop_) loop_->quit();
  event->accept();
}

// Enter answers with the button that has the focus (the default one when the box opens), Escape
// as the close button does (nothing for a Yes/No question): a user at the track answers
// without the mouse.
void FrmMsgBox::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      int index = 1;
      for (int i = 0; i < 3; ++i)
        if (cmdKey_[i]->isVisible() && cmdKey_[i]->hasFocus()) index = i + 1;
      cmdKey_[index - 1]->click();
      return;
    }
    case Qt::Key_Escape:
      if (!MsgBox2Waits(set_)) close();
      return;
    default: QWidget::keyPressEvent(event);
  }
}

int FrmMsgBox::run() {
  // Placed once for the box's design size; a box that grows later keeps its left edge.
  const QPoint mouse = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(mouse);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect bounds = screen->geometry();
    const QSize design(TwipsToPixels(kInitialWidth), TwipsToPixels(kInitialHeight));
    QPoint at = FormPosition(design, mouse, bounds);
    // A grown box still stays on the screen, so that every button can be reached.
    if (at.y() + height() > bounds.bottom() + 1)
      at.setY(std::max(bounds.top(), bounds.bottom() + 1 - height()));
    if (at.x() + width() > bounds.right() + 1)
      at.setX(std::max(bounds.left(), bounds.right() + 1 - width()));
    move(at);
  }
  show();
  if (screen) {
    // The window's frame is known once it is shown; it too stays on the screen.
    const QRect bounds = screen->geometry();
    const QRect frame = frameGeometry();
    const int dx = std::min(0, bounds.right() - frame.right());
    const int dy = std::min(0, bounds.bottom() - frame.bottom());
    if (dx || dy)
      move(std::max(bounds.left(), frame.left() + dx), std::max(bounds.top(), frame.top() + dy));
  }
  raise();
  activateWindow();
  cmdKey_[set_.defaultButton - 1]->setFocus();
  if (iPressedButton_ == 0) {
    QEventLoop loop;
    loop_ = &loop;
    const QPointer<FrmMsgBox> self(this);
    loop.exec();
    // Its owner closed while the box waited and took it along: closed without an answer.
    if (!self) return -1;
    loop_ = nullptr;
  }
  hide();
  return result();
}

PromptAnswer ShowMsgBox2(const PromptRequest& request) {
  PromptAnswer a;
  const MsgBox2Buttons set = MsgBox2ButtonsFor(request.style);
  for (;;) {
    // Owned by the window it belongs to, so that a click there does not bury it; on the heap,
    // because an owner that closes while the box waits takes the box with it.
    QPointer<FrmMsgBox> box =
        new FrmMsgBox(request.text, request.style, request.title, PromptOwner());
    a.result = box->run();
    if (box) delete box;
    if (a.result >= 0) return a;
    // Gone with its owner: a box that may be dismissed is; a Yes/No question is asked again
    // (above the main window), since neither answer may be taken for the user.
    if (!MsgBox2Waits(set)) {
      a.result = MsgBox2Result(set, 4);
      return a;
    }
  }
}

void InstallMsgBox2() { SetMsgBox2Handler(&ShowMsgBox2); }
