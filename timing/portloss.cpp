#include "timing/portloss.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <map>

#include "core/errorlog.h"
#include "core/hardware.h"
#include "core/messages.h"
#include "core/prompt.h"
#include "race/services.h"

namespace {

std::map<LostPort, int16_t> gLost;

QString Location(LostPort which) {
  switch (which) {
    case LostPort::First: return QStringLiteral("MSComm1_OnComm");
    case LostPort::Second: return QStringLiteral("MSComm2_OnComm");
    case LostPort::UsbBox: return QStringLiteral("MSComm3_OnComm");
  }
  return QString();
}

// The main window's status bar, when the program has one (tests have none).
QStatusBar* MainStatusBar() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* main = qobject_cast<QMainWindow*>(w);
    if (main && main->objectName() == QStringLiteral("frmMain")) return main->statusBar();
  }
  return nullptr;
}

// The note stands in the place of the hardware and interface panels ("TalmekoBox" and
// "Comport"), which it hides while a device is away: that is what they would show, and the
// status bar's redraw after every lap writes their texts without showing them again.
void ShowInStatusBar() {
  QStatusBar* bar = MainStatusBar();
  if (!bar) return;
  const QString text = LostPortsText();
  auto* note = bar->findChild<QLabel*>(QStringLiteral("PortLost"));
  auto* box = bar->findChild<QLabel*>(QStringLiteral("TalmekoBox"));
  auto* port = bar->findChild<QLabel*>(QStringLiteral("Comport"));
  if (!note) {
    if (text.isEmpty()) return;
    note = new QLabel(bar);
    note->setObjectName(QStringLiteral("PortLost"));
    note->setTextFormat(Qt::PlainText);
    note->setFrameShape(QFrame::Panel);
    note->setFrameShadow(QFrame::Sunken);
    note->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Bold));
    QPalette p = note->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    note->setPalette(p);
    if (box && port) {
      note->setMinimumWidth(box->minimumWidth() + port->minimumWidth());
      bar->insertWidget(0, note, 1250 + 2190);  // the two panels' share of the bar
    } else {
      bar->addPermanentWidget(note);
    }
  }
  note->setText(text);
  note->setToolTip(text);
  note->setVisible(!text.isEmpty());
  for (QLabel* panel : {box, port}) {
    if (panel) panel->setVisible(text.isEmpty());
  }
}

void Refresh() {
  ShowInStatusBar();
  Screen().SetStatusBar();
}

// The device's message box while it is away: one per device, not modal and not taking the
// keyboard from the race screen, closed by the program once the device is back (a modal box
// per loss would stack up while a cable is loose).
std::map<LostPort, QPointer<QMessageBox>> gMessages;

void Tell(LostPort which, int16_t number) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QPointer<QMessageBox>& open = gMessages[which];
  const bool usb = which == LostPort::UsbBox;
  const QString text =
      usb ? QStringLiteral("Keine Talmeko USB BOX gefunden!")
          : QString::number(number) + QStringLiteral(" : ") + Msg(MSG_PORT_INIT_FAILED);
  if (open) {
    open->setText(text);
    return;
  }
  QStatusBar* bar = MainStatusBar();
  auto* box = new QMessageBox(bar ? bar->window() : nullptr);
  box->setObjectName(QStringLiteral("PortLostMessage"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setAttribute(Qt::WA_ShowWithoutActivating);
  box->setWindowModality(Qt::NonModal);
  box->setWindowTitle(AppTitle());
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  if (usb) box->setIcon(QMessageBox::Critical);
  box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box->show();
  open = box;
}

void Untell(LostPort which) {
  const auto it = gMessages.find(which);
  if (it == gMessages.end()) return;
  if (it->second) it->second->close();
  gMessages.erase(it);
}

}  // namespace

void PortLost(LostPort which, int16_t number) {
  gLost[which] = number;
  if (which == LostPort::UsbBox) {
    // The race engine's senders skip the box until it has answered its handshake again.
    gUsbBox[1].bAlive = false;
    WriteLogFileEx(Location(which), err::kDeviceIO);
  } else {
    WriteLogFile(Location(which), err::kDeviceIO, false);
  }
  Refresh();
  Tell(which, number);
}

void PortBack(LostPort which, int16_t number) {
  (void)number;
  gLost.erase(which);
  Untell(which);
  Refresh();
}

QString LostPortsText() {
  QStringList parts;
  for (const auto& [which, number] : gLost) {
    QString text = QStringLiteral("Comport ") + QString::number(number);
    if (which == LostPort::UsbBox) text = QStringLiteral("USB-Box an ") + text;
    parts << text + QStringLiteral(" getrennt");
  }
  return parts.join(QStringLiteral(", "));
}

void ResetLostPorts() {
  gLost.clear();
  for (const LostPort which : {LostPort::First, LostPort::Second, LostPort::UsbBox}) Untell(which);
  ShowInStatusBar();
}
