#include "timing/winsock.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/basic.h"
#include "core/errorlog.h"
#include "core/inikeys.h"
#include "core/lanelimit.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "race/model.h"
#include "timing/hooks.h"

namespace {

std::unique_ptr<WinsockInput> gWinsock;
int32_t gWidePort = 0;  // a port above 32767 that the port setting cannot hold

// The caption shows plain text: no control characters, at most the limit.
QString Caption(const QByteArray& piece) {
  QString text = QString::fromLatin1(piece);
  QString out;
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) continue;
    out += c;
    if (out.size() >= WinsockInput::kMaxCaption) break;
  }
  return out;
}

}  // namespace

WinsockInput::WinsockInput()
    : sck0_(new QTcpServer(this)),
      sck_(1, nullptr),
      connectedAt_(1, 0),
      lastLap_(1, 0),
      sentText_(1, false) {
  QObject::connect(sck0_, &QTcpServer::newConnection, this, [this] { ConnectionRequest(); });
}

WinsockInput::~WinsockInput() = default;

bool WinsockInput::OpenWinSock(int32_t iPort) {
  if (sck0_->isListening()) sck0_->close();
  const bool ok =
      iPort >= 0 && iPort <= 65535 && sck0_->listen(QHostAddress::Any, static_cast<quint16>(iPort));
  if (!ok) {
    QString why;
    long number = err::kDeviceUnavailable;
    if (iPort < 0 || iPort > 65535) {
      why = QStringLiteral("Das ist kein TCP-Port (erlaubt sind 2 bis 65535).");
      number = err::kInvalidPropertyValue;
    } else if (sck0_->serverError() == QAbstractSocket::AddressInUseError) {
      why = QStringLiteral("Ein anderes Programm verwendet ihn schon.");
      number = err::kAddressInUse;
    } else if (sck0_->serverError() == QAbstractSocket::SocketAccessError) {
      why = QStringLiteral("Das System erlaubt diesem Programm den Port nicht.");
      number = err::kSocketAccessDenied;
    } else {
      why = QStringLiteral("Das Netzwerk meldet: ") + sck0_->errorString();
      if (sck0_->serverError() == QAbstractSocket::SocketAddressNotAvailableError)
        number = err::kAddressNotAvailable;
    }
    WriteLogFile(QStringLiteral("OpenWinSock"), number, false);
    MsgBox(QStringLiteral("TCP-Port ") + QString::number(iPort) +
               QStringLiteral(" kann nicht geöffnet werden.\r\n") + why +
               QStringLiteral("\r\n\r\nÜber das Netzwerk kommen keine Runden an. Bitte in den "
                              "Einstellungen einen freien Port wählen (COMPORT=-Port) und "
                              "Talmeko neu starten."),
           vb::OKOnly | vb::Exclamation);
  }
  return ok;
}

uint16_t WinsockInput::port() const { return sck0_->isListening() ? sck0_->serverPort() : 0; }

std::vector<bool> WinsockInput::slotsInUse() const {
  std::vector<bool> out;
  for (size_t i = 1; i < sck_.size(); ++i) out.push_back(sck_[i] != nullptr);
  return out;
}

int WinsockInput::slotOfPeerPort(uint16_t peerPort) const {
  for (size_t i = 1; i < sck_.size(); ++i) {
    if (sck_[i] && sck_[i]->peerPort() == peerPort) return static_cast<int>(i);
  }
  return 0;
}

int WinsockInput::GivesWay() const {
  // A slot's standing, lowest first to go: text that was never a lap (the oldest first), then
  // nothing sent yet (the newest first: a timing device that connected before the race waits
  // silently for it), then laps (the oldest last lap first).
  auto standing = [this](size_t i) {
    if (lastLap_[i] != 0) return std::pair<int, uint64_t>{2, lastLap_[i]};
    if (sentText_[i]) return std::pair<int, uint64_t>{0, connectedAt_[i]};
    return std::pair<int, uint64_t>{1, UINT64_MAX - connectedAt_[i]};
  };
  size_t best = 0;
  for (size_t i = 1; i < sck_.size(); ++i) {
    if (sck_[i] && (best == 0 || standing(i) < standing(best))) best = i;
  }
  return static_cast<int>(best);
}

void WinsockInput::ConnectionRequest() {
  while (QTcpSocket* socket = sck0_->nextPendingConnection()) {
    int inUse = 0;
    for (QTcpSocket* s : sck_) inUse += s ? 1 : 0;
    if (inUse >= kMaxConnections) {
      // The log says so once until the clients leave by themselves again.
      if (!evictedLogged_)
        WriteLogFile(QStringLiteral("Sck_ConnectionRequest"), err::kTooManyFiles, false);
      evictedLogged_ = true;
      const auto way = static_cast<size_t>(GivesWay());
      QTcpSocket* old = sck_[way];
      QObject::disconnect(old, nullptr, this, nullptr);
      sck_[way] = nullptr;
      old->abort();
      old->deleteLater();
    }
    size_t i = 1;
    while (i < sck_.size() && sck_[i]) ++i;
    if (i == sck_.size()) {
      sck_.push_back(nullptr);
      connectedAt_.push_back(0);
      lastLap_.push_back(0);
      sentText_.push_back(false);
    }
    sck_[i] = socket;
    connectedAt_[i] = ++events_;
    lastLap_[i] = 0;
    sentText_[i] = false;
    const int index = static_cast<int>(i);
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, index] { DataArrival(index); });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, index] { Close(index); });
    if (socket->bytesAvailable() > 0) DataArrival(index);
  }
}

void WinsockInput::DataArrival(int Index) {
  if (Index < 1 || Index >= static_cast<int>(sck_.size()) || !sck_[Index]) return;
  const auto slot = static_cast<size_t>(Index);
  const uint64_t client = connectedAt_[slot];
  const QByteArray arrival = sck_[slot]->readAll();
  // Each piece between line ends is a message; a piece without a line end counts at once.
  QByteArray piece;
  bool lap = false;
  bool text = false;
  auto flush = [&] {
    text = text || !piece.isEmpty();
    if (!piece.isEmpty() && piece.size() <= kMaxMessageBytes) lap = Message(piece) || lap;
    piece.clear();
  };
  for (const char c : arrival) {
    if (c == '\r' || c == '\n')
      flush();
    else
      piece.append(c);
  }
  flush();
  // The race engine may have let events run: the slot may hold another client by now.
  if (!sck_[slot] || connectedAt_[slot] != client) return;
  if (lap) lastLap_[slot] = ++events_;
  if (text) sentText_[slot] = true;
}

bool WinsockInput::Message(const QByteArray& piece) {
  MainModel().fra[0] = Caption(piece);
  ModelChanged(ModelPart::Frames, 0);
  const double lane = basic::RoundHalfEven(basic::Val(QString::fromLatin1(piece)));
  if (lane < 1 || lane > kMaxLanes) return false;
  RaceEntry().CarEvent(static_cast<int16_t>(lane), 0);
  return true;
}

void WinsockInput::Close(int Index) {
  if (Index < 1 || Index >= static_cast<int>(sck_.size()) || !sck_[Index]) return;
  QTcpSocket* socket = sck_[Index];
  sck_[Index] = nullptr;  // free for the next client
  socket->close();
  socket->deleteLater();
  int inUse = 0;
  for (QTcpSocket* s : sck_) inUse += s ? 1 : 0;
  if (inUse < kMaxConnections) evictedLogged_ = false;
}

int32_t NetworkInputPort() {
  const int16_t setting = Live().iComPort;
  if (setting == INT16_MIN && gWidePort > 0) return gWidePort;
  return setting < -1 ? -static_cast<int32_t>(setting) : 0;
}

bool TakeWideNetworkPort() {
  gWidePort = 0;
  bool ok = false;
  const qlonglong v = ReadIni(ini::kSet, ini::kComPort).trimmed().toLongLong(&ok);
  if (!ok || v >= INT16_MIN || v < INT32_MIN + 1) return false;
  gWidePort = static_cast<int32_t>(-v);
  Live().iComPort = INT16_MIN;
  return true;
}

WinsockInput& frmWinsock() {
  if (!gWinsock) gWinsock = std::make_unique<WinsockInput>();
  return *gWinsock;
}

void UnloadWinsock() {
  gWinsock.reset();
  gWidePort = 0;
}
