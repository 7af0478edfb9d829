/*
 * Draws the dialog's model with Qt widgets and feeds the user's input back into it. Signals from
 * the widgets write to the model or call its handlers; the model then calls the registered
 * listener, and render() copies the whole state back into the widgets. A flag raised during that
 * copy stops the widgets' own change signals from being taken for input. Showing and hiding go the
 * same way, through the model's visible flag. An event filter on the number boxes keeps out
 * unwanted keys and limits the percentages when the focus leaves.
 */
#include "controlunit/cudialogwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "controlunit/cudialog.h"
#include "core/settings.h"
#include "core/twips.h"
#include "ui/oneclick.h"
#include "ui/userstore.h"

namespace {

QFrame* Line(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// Works on its own copy of the font, so the widget's or application's font stays unchanged.
QFont Sized(QFont f, int points, bool bold = false) {
  f.setPointSize(points);
  f.setBold(bold);
  return f;
}

}  // namespace

// Measured in bold, as an estimate of the title bar's font. The constructor uses it as a lower
// bound for the window's width.
int CuDialogTitleWidth(const QString& title) {
  QFont f = QApplication::font();
  f.setBold(true);
  // Room for the window manager's icon, its three buttons and the gaps between.
  constexpr int kTitleBarRoom = 130;
  return QFontMetrics(f).horizontalAdvance(title) + kTitleBarRoom;
}

FrmCUDialog::FrmCUDialog(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmCUDialog"));
  setWindowTitle(QStringLiteral("Control Unit Einstellungen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(4);

  auto* upper = new QFrame(this);
  upper->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(upper);
  grid->setContentsMargins(6, 6, 6, 6);
  static const char* const kHeads[3] = {"Speed", "Brake", "Fuel"};
  for (int i = 0; i < 3; ++i) {
    Label1[i] = new QLabel(QString::fromLatin1(kHeads[i]), upper);
    Label1[i]->setFont(Sized(font(), 12, true));
    Label1[i]->setStyleSheet(QStringLiteral("color: #000080;"));
    Label1[i]->setAlignment(Qt::AlignCenter);
    // The whole line height of the large font, which the layout would otherwise shave.
    Label1[i]->setMinimumHeight(
        Label1[i]->fontMetrics().boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignCenter, "Speed")
            .height());
    chk[i] = new QCheckBox(QStringLiteral("Aktive"), upper);
    txt[i] = new QLineEdit(upper);
    txt[i]->setMaxLength(3);
    txt[i]->setAlignment(Qt::AlignRight);
    txt[i]->setFont(Sized(font(), 18));
    // Without the context menu there is no Paste entry to get round the key filter; the filter
    // itself refuses the keyboard's paste.
    txt[i]->setContextMenuPolicy(Qt::NoContextMenu);
    txt[i]->installEventFilter(this);
    Scroll[i] = new QScrollBar(Qt::Horizontal, upper);
    Scroll[i]->setRange(0, 100);
    Scroll[i]->setPageStep(5);
    auto* column = new QGridLayout();
    // The window is too narrow for the box beside its "Aktive": it stands above it.
    column->addWidget(Label1[i], 0, 0);
    column->addWidget(chk[i], 1, 0);
    column->addWidget(txt[i], 2, 0);
    column->addWidget(Scroll[i], 3, 0);
    grid->addLayout(column, 0, i);
  }
  outer->addWidget(upper);

  auto* lower = new QFrame(this);
  lower->setFrameShape(QFrame::StyledPanel);
  auto* box = new QVBoxLayout(lower);
  box->setContentsMargins(6, 6, 6, 6);
  for (int k = 0; k < 6; ++k) {
    // Made without text: render() sets the caption from the model, where it changes with each
    // send.
    chkCar[k] = new QCheckBox(lower);
    box->addWidget(chkCar[k]);
  }
  cmd[1] = new QPushButton(QStringLiteral("&wechseln"), lower);
  box->addWidget(cmd[1], 0, Qt::AlignLeft);
  chkCarManager = new QCheckBox(QStringLiteral("Wert von Autoverwaltung verwenden"), lower);
  box->addWidget(chkCarManager);
  cmd[0] = new QPushButton(QStringLiteral("&setzten"), lower);
  cmd[0]->setToolTip(QStringLiteral(
      "Werte werden auf die markieren Autos übertragen. Autos müssen sich auf der Bahn befinden."));
  box->addWidget(cmd[0], 0, Qt::AlignHCenter);
  box->addWidget(Line(lower));
  auto* factor = new QHBoxLayout();
  const QString factorTip = QStringLiteral(
      "Faktor um den der Tank größer wird. z.B. 3 -> 3 mal mehr Tank, dadurch längere Fahrzeit "
      "ohne zu tanken.");
  lblTankV = new QLabel(QStringLiteral("Tank-Vergrößerung um Faktor:"), lower);
  lblTankV->setToolTip(factorTip);
  lblTankV->setWordWrap(true);
  txtTankV = new QLineEdit(lower);
  // Two digits, as the bar runs to 99.
  txtTankV->setMaxLength(2);
  txtTankV->setFont(Sized(font(), 18));
  txtTankV->setToolTip(factorTip);
  txtTankV->setContextMenuPolicy(Qt::NoContextMenu);
  txtTankV->setFixedWidth(48);
  txtTankV->installEventFilter(this);
  factor->addWidget(lblTankV, 1);
  factor->addWidget(txtTankV);
  box->addLayout(factor);
  VScrollTankV = new QScrollBar(Qt::Horizontal, lower);
  // The same limits as in txtTankV_Change, so a position of the bar is always a valid factor.
  VScrollTankV->setRange(1, 99);
  box->addWidget(VScrollTankV);
  box->addWidget(Line(lower));
  cmd[3] = new QPushButton(QStringLiteral("&Tank zurücksetzen"), lower);
  cmd[3]->setToolTip(QStringLiteral("Alles zurücksetzen"));
  box->addWidget(cmd[3], 0, Qt::AlignHCenter);
  cmd[2] = new QPushButton(QStringLiteral("&zurücksetzen"), lower);
  cmd[2]->setVisible(false);
  outer->addWidget(lower, 1);

  for (int16_t i = 0; i < 3; ++i) {
    // textEdited fires for the user's typing only, not for setText, so it needs no rendering_
    // check. The raw text is stored; a value such as 150 stays until the focus leaves the box or
    // the values are sent.
    connect(txt[i], &QLineEdit::textEdited, this, [i](const QString& t) { CuDialog().txt[i] = t; });
    connect(chk[i], &QCheckBox::toggled, this, [this, i](bool on) {
      if (!rendering_) CuDialog().chk[i] = on;
    });
    // valueChanged and toggled also fire when render() sets a value. Unchecked, Scroll_Change
    // would then notify the listener and enter render() again from within itself.
    connect(Scroll[i], &QScrollBar::valueChanged, this, [this, i](int v) {
      if (!rendering_) frmCUDialog::Scroll_Change(i, v);
    });
  }
  for (int k = 0; k < 6; ++k) {
    connect(chkCar[k], &QCheckBox::toggled, this, [this, k](bool on) {
      if (!rendering_) CuDialog().chkCar[k] = on;
    });
  }
  connect(chkCarManager, &QCheckBox::toggled, this, [this](bool on) {
    if (!rendering_) CuDialog().chkCarManager = on;
  });
  for (int16_t i = 0; i < 4; ++i)
    connect(cmd[i], &QPushButton::clicked, this, [i] { frmCUDialog::cmd_Click(i); });
  // The unit may finish a reset before the second click of a double click comes: that click
  // must not send it again.
  tankResetClick_ = new OneClickGuard(cmd[3]);
  // Connected after the cmd_Click handler. Qt calls slots in the order of connection, so the click
  // is handled first and the guard armed after it.
  connect(cmd[3], &QPushButton::clicked, tankResetClick_, &OneClickGuard::Arm);
  connect(txtTankV, &QLineEdit::textEdited, this,
          [](const QString& t) { frmCUDialog::txtTankV_Change(t); });
  connect(VScrollTankV, &QScrollBar::valueChanged, this, [this](int v) {
    if (!rendering_) frmCUDialog::VScrollTankV_Change(v);
  });

  // From here on each model change calls render(), which touches all the widgets, so they must
  // exist by now. CuDialog_Load below already triggers it.
  SetCuDialogListener([this] { render(); });
  frmCUDialog::CuDialog_Load();
  LoadFormPosition(this);
  // Only the saved position counts; the size is the design's, wide enough for the title
  // beside the window manager's icon and buttons.
  setFixedSize(std::max(TwipsToPixels(4100), CuDialogTitleWidth(windowTitle())),
               TwipsToPixels(8610));
  render();
}

// The listener holds this window's pointer and would call into a destroyed object if it stayed
// registered.
FrmCUDialog::~FrmCUDialog() { SetCuDialogListener(nullptr); }

// Copies the model to the widgets and then matches the window's visibility to it. It runs after
// every model change, so it must leave alone whatever already agrees.
void FrmCUDialog::render() {
  const CuDialogModel& m = CuDialog();
  rendering_ = true;
  for (int i = 0; i < 3; ++i) {
    // setText moves the caret to the end and drops the selection and undo history. The comparison
    // leaves a box alone while the user types in it, since its text is already in the model.
    if (txt[i]->text() != m.txt[i]) txt[i]->setText(m.txt[i]);
    chk[i]->setChecked(m.chk[i]);
    Scroll[i]->setValue(m.Scroll[i]);
  }
  for (int k = 0; k < 6; ++k) {
    chkCar[k]->setChecked(m.chkCar[k]);
    chkCar[k]->setText(m.chkCarCaption[k]);
  }
  chkCarManager->setChecked(m.chkCarManager);
  if (txtTankV->text() != m.txtTankV) txtTankV->setText(m.txtTankV);
  VScrollTankV->setValue(m.VScrollTankV);
  cmd[0]->setEnabled(m.cmd0Enabled);
  cmd[3]->setEnabled(m.cmd3Enabled);
  // Lowered before the window is shown or hidden, because that can bring activation and focus
  // events whose handlers change the model and call render() again.
  rendering_ = false;
  if (m.bVisible && !isVisible()) {
    showNormal();
    raise();
    activateWindow();
  } else if (m.bVisible) {
    // Already visible: it is only restored if minimized and brought to the front. The focus is not
    // taken, as this branch runs on every change.
    if (isMinimized()) showNormal();
    raise();
  } else if (!m.bVisible && isVisible()) {
    hide();
  }
}

// Returning true swallows the event, so the box never sees it; the base class call lets it
// through.
bool FrmCUDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Pasted text would skip the check of single characters below.
    if (key->matches(QKeySequence::Paste)) return true;
    // Selecting, copying and undoing type nothing: Ctrl+A selects the old value, so that
    // typing replaces it.
    for (QKeySequence::StandardKey edit :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Undo, QKeySequence::Redo})
      if (key->matches(edit)) return QWidget::eventFilter(watched, event);
    const QString text = key->text();
    // These keys carry a text of their own, for example a tab character, which the digit check
    // could refuse. Arrow keys have an empty text and pass without being listed.
    const bool control = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
                         key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab ||
                         key->key() == Qt::Key_Backtab;
    // Keys that type anything but a digit are dropped; moving the caret or the focus is not typing.
    if (!control && !text.isEmpty() && !frmCUDialog::PercentKeyAllowed(text.at(0).unicode()))
      return true;
  } else if (event->type() == QEvent::FocusIn) {
    // Delayed until the current event is finished: a mouse click gives the focus first and then
    // places the caret, which would undo a selection made here. With the box as context, the call
    // lapses if the box is destroyed.
    QTimer::singleShot(0, box, [box] { box->selectAll(); });
  } else if (event->type() == QEvent::FocusOut) {
    // Only the three percent boxes are matched. The factor box needs nothing here, as its value is
    // limited at every edit.
    for (int16_t i = 0; i < 3; ++i) {
      if (box == txt[i]) frmCUDialog::txt_LostFocus(i);
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool FrmCUDialog::event(QEvent* event) {
  // The tower setting can change while another window is in front, so the reset button is checked
  // again at each activation.
  if (event->type() == QEvent::WindowActivate) frmCUDialog::CuDialog_Activate();
  return QWidget::event(event);
}

void FrmCUDialog::closeEvent(QCloseEvent* event) {
  // The dialog lives for the whole run; closing only hides it.
  if (Live().bClosing) {
    QWidget::closeEvent(event);
    return;
  }
  // The event is refused so that Qt does not close the window itself. The position is saved while
  // it is still shown, and the hiding goes through the model, which keeps bVisible in step with
  // the screen.
  event->ignore();
  SaveFormPosition(this);
  CUDialog_Visible(false);
}

// Built at the first call, which must come after the QApplication exists. One window is shared by
// all callers, which suits the model's single listener: a second one would take the notices away
// from the first.
FrmCUDialog& CuDialogWindow() {
  static FrmCUDialog* window = new FrmCUDialog();
  return *window;
}
