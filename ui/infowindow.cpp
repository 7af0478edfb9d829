/*
 * Builds a modal dialog with a logo, two clickable labels, a key list and two buttons, and carries
 * out what they trigger. The constructor creates and wires the widgets; button clicks arrive
 * through signals, while clicks on the labels come in through the event filter. The folder is
 * opened through a replaceable function held in file-wide state, whereas both web pages go
 * straight to ShellOpen. The download page is opened only after a confirmation. ShowInfoWindow
 * places the dialog in the middle of a screen and runs it until it is closed.
 */
#include "ui/infowindow.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/fileutil.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/twips.h"
#include "core/version.h"
#include "ui/splash.h"

namespace {
// Shared by the whole process, so a function set here stays in force for later dialogs until it is
// replaced. While it is empty, OpenUrl falls back to the desktop services.
std::function<bool(const QUrl&)> gOpener;

bool OpenUrl(const QUrl& url) { return gOpener ? gOpener(url) : QDesktopServices::openUrl(url); }

// Only makes a label look like a link. QLabel has no clicked signal, so the caller must also
// install an event filter on the result or a click does nothing.
QLabel* MakeLink(QWidget* parent, const char* name, const QString& caption) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
  l->setPalette(pal);
  QFont f = l->font();
  f.setUnderline(true);
  l->setFont(f);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}
}  // namespace

QString InfoKeysText() {
  const QStringList lines = {
      QStringLiteral("Tastenbelegung:"),
      QStringLiteral("Leertaste     -> Pause AN/AUS"),
      QStringLiteral("p                  -> Pause AN/AUS"),
      QStringLiteral("1                  -> Spur1/ID1 deaktivieren (nicht im Simulationsmodus)"),
      QStringLiteral("2                  -> Spur2/ID2 deaktivieren (nicht im Simulationsmodus)"),
      QStringLiteral("3                  -> Spur3/ID3 deaktivieren (nicht im Simulationsmodus)"),
      QStringLiteral("4                  -> Spur4/ID4 deaktivieren (nicht im Simulationsmodus)"),
      QStringLiteral("Strg + n        -> Bildschirm schwarz AUS für Nachtfahrt"),
      QStringLiteral("Shift + n       -> Bildschirm AN"),
  };
  return lines.join(QStringLiteral("\r\n"));
}

QString InfoHelpAddress() { return version::kWebAddress + QStringLiteral("/hilfe/indexhlp.htm"); }
QString InfoDownloadAddress() {
  return version::kWebAddress + QStringLiteral("/download/download2.htm");
}

void SetDataFolderOpener(std::function<bool(const QUrl&)> opener) { gOpener = std::move(opener); }

FrmInfo::FrmInfo(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmInfo"));
  setWindowTitle(AppTitle());
  setFixedSize(TwipsToPixels(7740), TwipsToPixels(6105));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(128, 128, 128));
  setPalette(pal);
  setAutoFillBackground(true);

  frame1_ = new QGroupBox(QStringLiteral("Info über Talmeko"), this);
  frame1_->setObjectName(QStringLiteral("Frame1"));
  auto* pic = new QLabel(frame1_);
  pic->setObjectName(QStringLiteral("pic"));
  const int logo = TwipsToPixels(1275);
  pic->setFixedSize(logo, logo);
  pic->setPixmap(TalmekoLogo(logo));
  lblweb_ = MakeLink(frame1_, "lblweb", QStringLiteral("Web Hilfe"));
  lblUpdate_ = MakeLink(frame1_, "lblUpdate", QStringLiteral("Download von der neusten Version"));
  // Both labels report their mouse events to eventFilter(), which tells them apart by pointer.
  // They must therefore be stored in the members before any event arrives.
  lblweb_->installEventFilter(this);
  lblUpdate_->installEventFilter(this);

  auto* links = new QVBoxLayout;
  links->addStretch(1);
  links->addWidget(lblweb_);
  links->addWidget(lblUpdate_);
  links->addStretch(1);
  auto* frameLayout = new QHBoxLayout(frame1_);
  frameLayout->addWidget(pic, 0, Qt::AlignVCenter);
  frameLayout->addSpacing(12);
  frameLayout->addLayout(links, 1);

  lblKeys_ = new QLabel(InfoKeysText(), this);
  lblKeys_->setObjectName(QStringLiteral("lblKeys"));
  lblKeys_->setTextFormat(Qt::PlainText);
  lblKeys_->setWordWrap(true);
  lblKeys_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  cmdOpen_ = new QPushButton(QStringLiteral("&Verzeichnis"), this);
  cmdOpen_->setObjectName(QStringLiteral("cmdOpen"));
  cmdOpen_->setToolTip(QStringLiteral("Arbeitsverzeichnis öffnen"));
  cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  // Enter belongs to the window (it closes it), not to the focused button.
  cmdOpen_->setAutoDefault(false);
  cmdOK_->setAutoDefault(false);
  connect(cmdOpen_, &QPushButton::clicked, this, [this] { openDataFolder(); });
  connect(cmdOK_, &QPushButton::clicked, this, [this] { accept(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdOpen_);
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame1_);
  // The stretch factor gives the key text the height left over by the frame and the button row.
  layout->addWidget(lblKeys_, 1);
  layout->addLayout(buttons);
}

// Escape is handled here too because QDialog would reject on it; this way all three keys end the
// dialog with the same accepted result as the OK button.
void FrmInfo::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: accept(); return;
    default: QDialog::keyPressEvent(event);
  }
}

// Acts on the release of the left button, not the press. Returning true ends the event's handling
// here; everything else goes on to QDialog.
bool FrmInfo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == lblweb_) {
      openHelp();
      return true;
    }
    if (watched == lblUpdate_) {
      askDownload();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The test for an empty folder comes first, so OpenUrl is never called without a path. If the
// opener reports failure, the path is shown instead so the user can find the folder by hand.
void FrmInfo::openDataFolder() {
  const QString folder = Live().sDataFolder;
  if (folder.isEmpty() || !OpenUrl(QUrl::fromLocalFile(folder))) MsgBox(folder, vb::OKOnly);
}

void FrmInfo::openHelp() { ShellOpen(InfoHelpAddress()); }

void FrmInfo::askDownload() {
  const QString text = QStringLiteral(
      "Neue Talmeko Version aus dem Internet herrunterladen.\r\n\r\n"
      "Wollen Sie die Talmeko Download-Seite besuchen?");
  if (MsgBox(text, vb::Question | vb::YesNo) == vb::Yes) ShellOpen(InfoDownloadAddress());
}

void ShowInfoWindow(QWidget* parent) {
  FrmInfo info(parent);
  // Subtracting the window's own centre turns the screen's centre into a top-left position: on a
  // 1920 x 1080 screen at the origin, a 500 x 400 window goes to (959 - 249, 539 - 199) = (710,
  // 340). Without any screen the window is not moved.
  if (QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
    info.move(s->geometry().center() - info.rect().center());
  info.exec();
}
