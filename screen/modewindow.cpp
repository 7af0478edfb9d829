/*
 * Builds a dialog that picks one of several modes and sets an optional limit, in laps or minutes,
 * for two of them. The constructor creates the widgets and then fills them from ModeWindowLoad.
 * Key presses in the two limit boxes pass through eventFilter, and the confirming button runs
 * ok(), which checks both limits before values() is handed to ModeWindowOk. Every other way of
 * closing leaves ModeWindowOk uncalled. ShowModeWindow wraps this in one modal call and reports
 * whether the dialog was accepted.
 */
#include "screen/modewindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/basic.h"
#include "core/prompt.h"

namespace {

// References to the window's own pointer members, so that MakeLimitFrame fills those members
// directly. The struct may be passed by value, since a copy still refers to the same members.
struct LimitWidgets {
  QCheckBox*& check;
  std::array<QRadioButton*, 2>& kind;
  QLineEdit*& text;
  QLabel*& unit;
};

// The frame beside the training or qualifying option: tick box, laps or time, the limit.
QWidget* MakeLimitFrame(QWidget* parent, const char* frameName, const QString& checkCaption,
                        const char* checkName, const char* optName, const char* textName,
                        const char* unitName, LimitWidgets w) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QString::fromLatin1(frameName));
  w.check = new QCheckBox(checkCaption, frame);
  w.check->setObjectName(QString::fromLatin1(checkName));
  // The group belongs to this frame, so choosing laps or time here leaves the other frame and the
  // mode options alone.
  auto* group = new QButtonGroup(frame);
  for (int i = 0; i < 2; ++i) {
    w.kind[i] = new QRadioButton(i == 0 ? QStringLiteral("Runden") : QStringLiteral("Zeit"), frame);
    w.kind[i]->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(optName)).arg(i));
    group->addButton(w.kind[i], i);
  }
  w.text = new QLineEdit(frame);
  w.text->setObjectName(QString::fromLatin1(textName));
  w.text->setAlignment(Qt::AlignRight);
  w.text->setFont(QFont(QStringLiteral("MS Sans Serif"), 9.75));
  w.text->setFixedWidth(60);
  // Has to agree with the laps option: ShowLimit checking that option does not toggle the time
  // option, so nothing would correct the caption.
  w.unit = new QLabel(LimitUnitCaption(false), frame);
  w.unit->setObjectName(QString::fromLatin1(unitName));
  // The lambda outlives this call and w does not, so it captures a plain copy of the label
  // pointer.
  QLabel* unit = w.unit;
  // One connection is enough: the time option also emits toggled, with false, when the group
  // clears it because laps was chosen.
  QObject::connect(w.kind[1], &QRadioButton::toggled, unit,
                   [unit](bool byTime) { unit->setText(LimitUnitCaption(byTime)); });

  auto* layout = new QGridLayout(frame);
  layout->setContentsMargins(4, 0, 4, 0);
  layout->addWidget(w.check, 0, 0, 1, 4);
  layout->addWidget(w.kind[0], 1, 0);
  layout->addWidget(w.kind[1], 1, 1);
  layout->addWidget(w.text, 1, 2);
  layout->addWidget(w.unit, 1, 3);
  return frame;
}

// Puts one stored limit into its widgets. Checking the time option also switches the unit caption
// through the connection made in MakeLimitFrame, so the caption needs no call here.
void ShowLimit(bool limited, bool byTime, const QString& text, QCheckBox* check,
               const std::array<QRadioButton*, 2>& kind, QLineEdit* edit) {
  check->setChecked(limited);
  kind[byTime ? 1 : 0]->setChecked(true);
  edit->setText(text);
}

}  // namespace

FrmModus::FrmModus(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmModus"));
  setWindowTitle(QStringLiteral("Modus"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);

  auto* frame1 = new QGroupBox(QStringLiteral("Auswahl"), this);
  frame1->setObjectName(QStringLiteral("Frame1"));
  auto* modes = new QButtonGroup(this);
  const QFont optionFont(QStringLiteral("Arial"), 14.25);
  for (int i = 0; i < kModeCount; ++i) {
    optMod_[i] = new QRadioButton(ModeCaption(i), frame1);
    optMod_[i]->setObjectName(QStringLiteral("optMod%1").arg(i));
    optMod_[i]->setFont(optionFont);
    // The button's id equals its mode index, the same index that optMod_ and values() use.
    modes->addButton(optMod_[i], i);
  }
  optMod_[kModeGroupRace]->setToolTip(QStringLiteral("Fahrer werden duchgewechselt"));

  QWidget* training =
      MakeLimitFrame(frame1, "fraTraining", QStringLiteral("mit Einstellungen für Trainingsende"),
                     "chkTrainingMitEinstellungen", "optTraning", "txtTraining", "fraTrainigAnzahl",
                     {chkTraining_, optTraining_, txtTraining_, lblTrainingUnit_});
  QWidget* quali =
      MakeLimitFrame(frame1, "Frame2", QStringLiteral("mit Einstellungen für Qualifying"),
                     "chkQualiMitEinstellungen", "optQuali", "txtQuali", "fraQualiAnzahl",
                     {chkQuali_, optQuali_, txtQuali_, lblQualiUnit_});
  // Possible only after MakeLimitFrame has run, as the box pointers are null until then.
  txtTraining_->installEventFilter(this);
  txtQuali_->installEventFilter(this);

  auto* grid = new QGridLayout(frame1);
  for (int i = 0; i < kModeCount; ++i) grid->addWidget(optMod_[i], i, 0);
  // Each limit frame sits in the grid row of the mode it belongs to, so the mode index doubles as
  // the row number.
  grid->addWidget(training, kModeTraining, 1);
  grid->addWidget(quali, kModeQualifying, 1);

  cmd_[0] = new QPushButton(QStringLiteral("&Ok"), this);
  cmd_[0]->setObjectName(QStringLiteral("cmd0"));
  cmd_[1] = new QPushButton(QStringLiteral("&Abbruch"), this);
  cmd_[1]->setObjectName(QStringLiteral("cmd1"));
  // Push buttons in a QDialog are auto-default, and Enter passes the key filter. Without this,
  // Enter in a limit box would press one of the buttons.
  for (QPushButton* b : cmd_) b->setAutoDefault(false);
  connect(cmd_[0], &QPushButton::clicked, this, [this] { ok(); });
  connect(cmd_[1], &QPushButton::clicked, this, [this] { reject(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmd_[1]);
  buttons->addStretch(1);
  buttons->addWidget(cmd_[0]);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Form_Load
  const ModeWindowValues v = ModeWindowLoad();
  // A stored mode outside the range checks no option, and values() then reports -1 until the user
  // picks one.
  if (v.iMode >= 0 && v.iMode < kModeCount) optMod_[v.iMode]->setChecked(true);
  ShowLimit(v.bTrainingLimited, v.bTrainingByTime, v.sTrainingLimit, chkTraining_, optTraining_,
            txtTraining_);
  ShowLimit(v.bQualifyingLimited, v.bQualifyingByTime, v.sQualifyingLimit, chkQuali_, optQuali_,
            txtQuali_);
}

// Reads the widgets as they stand, unchecked and with the limit texts untrimmed; ok() calls it
// only after limitFits has passed both limits.
ModeWindowValues FrmModus::values() const {
  ModeWindowValues v;
  v.iMode = -1;
  for (int i = 0; i < kModeCount; ++i) {
    if (optMod_[i]->isChecked()) v.iMode = i;
  }
  v.bTrainingLimited = chkTraining_->isChecked();
  v.bTrainingByTime = optTraining_[1]->isChecked();
  v.sTrainingLimit = txtTraining_->text();
  v.bQualifyingLimited = chkQuali_->isChecked();
  v.bQualifyingByTime = optQuali_[1]->isChecked();
  v.sQualifyingLimit = txtQuali_->text();
  return v;
}

bool FrmModus::limitFits(QCheckBox* check, QRadioButton* byTime, QLineEdit* box,
                         const QString& what) {
  // An empty box stands for the usual 3; an unticked limit is not taken.
  const QString text = box->text().trimmed();
  if (!check->isChecked() || text.isEmpty()) return true;
  const bool minutes = byTime->isChecked();
  // The rounded number serves only for the range check; the box keeps its text. "0" gives 0 and is
  // refused, "1" is the least that passes.
  const double v = basic::RoundHalfEven(basic::Val(text));
  const int most = minutes ? kMaxLimitMinutes : kMaxLimitLaps;
  if (v >= 1 && v <= most) return true;
  MsgBox(QStringLiteral("„%1“ ist für %2 kein gültiger Wert.\r\nBitte eine ganze Zahl von 1 bis %3 %4 "
                        "eingeben.")
             .arg(text, what, QString::number(most),
                  minutes ? QStringLiteral("Minuten") : QStringLiteral("Runden")),
         vb::OKOnly | vb::Exclamation, windowTitle());
  box->setFocus(Qt::OtherFocusReason);
  // With the text selected, the next digit typed replaces the refused value.
  box->selectAll();
  return false;
}

// The checks run in order and stop at the first failure, so one message appears at a time. Nothing
// is handed over unless both pass, and after a failure the window stays open.
void FrmModus::ok() {
  if (!limitFits(chkTraining_, optTraining_[1], txtTraining_, QStringLiteral("das Trainingsende")) ||
      !limitFits(chkQuali_, optQuali_[1], txtQuali_, QStringLiteral("das Qualifying")))
    return;
  ModeWindowOk(values());
  accept();
}

// Returning true swallows the key press before the box sees it; whatever else arrives goes on to
// QDialog. Only key presses are filtered, so limitFits still has to judge the text itself.
bool FrmModus::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == txtTraining_ || watched == txtQuali_) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys that type nothing (arrows, Delete, Tab) are not typing and pass. Linux keyboards
    // give Delete the text DEL, so it is told by its key.
    // Selecting, copying, cutting and undoing type nothing either.
    for (QKeySequence::StandardKey edit : {QKeySequence::SelectAll, QKeySequence::Copy,
                                           QKeySequence::Cut, QKeySequence::Undo,
                                           QKeySequence::Redo})
      if (key->matches(edit)) return QDialog::eventFilter(watched, event);
    const QString text = key->text();
    const int k = key->key();
    // Escape leaves the window as it does from every other control.
    if (k != Qt::Key_Tab && k != Qt::Key_Backtab && k != Qt::Key_Delete &&
        k != Qt::Key_Escape && !text.isEmpty()) {
      // The first character decides: "7" passes, "a" or "-" is swallowed.
      const QChar c = text.at(0);
      const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('\b') || c == QLatin1Char('\r') ||
                           c == QLatin1Char('\n');
      if (!allowed) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool ShowModeWindow(QWidget* parent) {
  FrmModus window(parent);
  // The window has not been shown yet, so it needs its final size now for the centring below to be
  // right.
  window.adjustSize();
  // Centred on the screen, not on the main window.
  if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The centre is in desktop coordinates, so a second screen's offset is included. For an area
    // of 1920 by 1040 at 0,0 the centre is 959,519, and a 400 by 300 window goes to 759,369.
    window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
  }
  return window.exec() == QDialog::Accepted;
}
