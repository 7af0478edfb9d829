/*
 * Builds a small panel whose widgets mirror the shared model that Drz() returns. Typed text goes
 * straight into that model and clicks go to the frmDRZ handlers; the way back is render(), which
 * the constructor registers as the model's listener and runs once itself. Visibility belongs to
 * the model too: code that shows or hides the window sets bVisible and calls DrzChanged().
 */
#include "controlunit/drzwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "controlunit/culink.h"
#include "core/settings.h"

FrmDRZ::FrmDRZ(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmDRZ"));
  txtSende = new QLineEdit(this);
  cmdSBefehl = new QPushButton(QStringLiteral("sende"), this);
  Check1 = new QCheckBox(QStringLiteral("sende immer"), this);
  txtPort = new QLineEdit(this);
  cmdPort = new QPushButton(QStringLiteral("Port"), this);
  Command1 = new QPushButton(QStringLiteral("Command1"), this);
  List1 = new QListWidget(this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(txtSende, 0, 0);
  grid->addWidget(cmdSBefehl, 0, 1);
  grid->addWidget(Check1, 0, 2);
  grid->addWidget(txtPort, 1, 0);
  grid->addWidget(cmdPort, 1, 1);
  grid->addWidget(Command1, 1, 2);
  grid->addWidget(List1, 2, 0, 1, 3);
  resize(420, 360);

  connect(txtSende, &QLineEdit::textEdited, this, [](const QString& t) { Drz().txtSende = t; });
  connect(txtPort, &QLineEdit::textEdited, this, [](const QString& t) { Drz().txtPort = t; });
  connect(cmdSBefehl, &QPushButton::clicked, this, [] { frmDRZ::cmdSBefehl_Click(); });
  connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
    if (!rendering_) frmDRZ::Check1_Click(on);
  });
  connect(cmdPort, &QPushButton::clicked, this, [] { frmDRZ::cmdPort_Click(); });
  connect(Command1, &QPushButton::clicked, this, [] { frmDRZ::Command1_Click(); });
  SetDrzListener([this] { render(); });
  render();
}

// The listener holds this window's pointer, so it must be gone before the window is.
FrmDRZ::~FrmDRZ() { SetDrzListener(nullptr); }

void FrmDRZ::render() {
  const DrzModel& m = Drz();
  // setChecked emits toggled when the state changes; the flag keeps that from passing as a user's
  // click.
  rendering_ = true;
  setWindowTitle(m.sCaption);
  // Set only when different: setText would move the cursor to the end while the user types.
  if (txtSende->text() != m.txtSende) txtSende->setText(m.txtSende);
  if (txtPort->text() != m.txtPort) txtPort->setText(m.txtPort);
  Check1->setChecked(m.Check1);
  // A hidden window need not follow the trace line by line.
  if (m.bVisible) {
    List1->clear();
    List1->addItems(m.List1);
  }
  rendering_ = false;
  if (m.bVisible != isVisible()) setVisible(m.bVisible);
}

void FrmDRZ::closeEvent(QCloseEvent* event) {
  // The window lives for the whole run; closing only hides it.
  if (!Live().bClosing) {
    event->ignore();
    // Hidden through the model; otherwise the next render() would find bVisible still true and
    // show the window again.
    Drz().bVisible = false;
    DrzChanged();
    return;
  }
  QWidget::closeEvent(event);
}

FrmDRZ& DrzWindow() {
  static FrmDRZ* window = new FrmDRZ();
  return *window;
}

void ShowDrzWindowForDebug() {
  // Created first, so that its listener is in place when the model changes.
  DrzWindow();
  Drz().bVisible = Live().bDebug;
  DrzChanged();
}
