/*
 * Builds the options dialog with its six pages, fills it from the live settings and carries its
 * values back. Number boxes, the race kind and some ticks wait for F10, while the other ticks
 * change the live settings at once through onCheck. After filling, a snapshot is kept as the
 * baseline; later snapshots are compared with it to see what was typed. CmdF10 checks, applies,
 * saves, closes the window and then starts the follow-up work. CmdF11 and closing first ask about
 * typed values. The unloaded_ flag keeps the window from being left twice, and OptionsService
 * creates the window and shows it.
 */
#include "options/optionswindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "core/basic.h"
#include "core/fileutil.h"
#include "core/hardware.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/sounds.h"
#include "options/host.h"
#include "race/finish.h"
#include "race/lanes.h"
#include "race/model.h"
#include "race/state.h"
#include "records/finishedrace.h"
#include "reporter/character.h"

namespace {

// An inch has 1440 twips, so dividing by 15 gives pixels at 96 to the inch: Tw(1680) is 112. The
// integer division drops the rest, so Tw(700) is 46.
constexpr int Tw(int twips) { return twips / 15; }

const char* const kPageCaptions[6] = {"RENNEN",     "BAHN",      "EXTRAS",
                                      "Boxenstopp", "Bahnstrom", "Control Unit"};
QString PageHelp(int page) {
  switch (page) {
    case 0:
      return QStringLiteral(
                 "Rennmodus festlegen: Beim Rundenrennen die Runden eingeben und beim Zeitrennen "
                 "die "
                 "Zeit in Minuten.  ") +
             QStringLiteral(
                 "Wenn die Option 'mit Rundenbestzeit Bewertung' gewählt ist, wird der Fahrer mit "
                 "der besten Rundenzeit Sieger.");
    case 1:
      return QStringLiteral(
          "Bahneigenschaften festlegen: Nach einem Umbau bitte Streckendaten kontrollieren. "
          "Endprellzeit, ist die Totzeit für die nächste Rundenerkennung.");
    case 2:
      return QStringLiteral("Tonausgabe ein/ausschalten und Sounddatein wählen.\r\n") +
             QStringLiteral(
                 "Reporter wählen der das Rennen kommentiert oder ggf. aktivieren/deaktivieren.");
    case 3: return QStringLiteral("Boxenstopp: Rennen mit Tanken und/oder Reifenwechsel fahren.");
    case 4:
      return QStringLiteral(
          "Bahnstrom-Steuerung: Aktivierung von verschiedenen Aktionen. Kann nur benutzt werden "
          "bei vorhandner Ausgangssteuerung ");
    default: return QStringLiteral("Control Unit Einstellungen konfigurieren");
  }
}

QStyle::StandardPixmap PageIcon(int page) {
  static const QStyle::StandardPixmap icons[6] = {
      QStyle::SP_MediaPlay,     QStyle::SP_DriveHDIcon,       QStyle::SP_MediaVolume,
      QStyle::SP_BrowserReload, QStyle::SP_DialogApplyButton, QStyle::SP_ComputerIcon};
  return icons[page];
}

QFont LabelFont(double pt = 15.75) {
  QFont f(QStringLiteral("Arial"));
  f.setPointSizeF(pt);
  f.setBold(true);
  return f;
}

QFont SansFont(double pt) {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSizeF(pt);
  f.setBold(true);
  return f;
}

// The minus passes so that a negative value is refused with a message instead of turning
// into a positive one.
bool IsNumberBoxChar(QChar c) {
  // Judges one typed character, not the text: "1-,2" can be typed, and pasting does not come
  // through here at all. Whether the whole text is a number is decided by CheckOptionValues.
  return QStringLiteral("0123456789,.-").contains(c) || c == QChar(8) || c == QChar(13);
}

// The check boxes that reach the settings only through F10.
constexpr int kF10Checks[] = {0, 2, 3, 5, 8, 9};

}  // namespace

// build has to run first: OptionenDarstellen fills the controls through the pointers build stores,
// and the F11 button touched here is one of them.
FrmOpt::FrmOpt(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmOpt"));
  setWindowTitle(QStringLiteral("Optionen"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  build();
  OptionenDarstellen();
  if (Live().iComPort < -1) cmd[1]->setEnabled(false);
}

FrmOpt::~FrmOpt() = default;

void FrmOpt::showEvent(QShowEvent* event) {
  // The first time in the middle of the screen, not of the main window, which may stand
  // anywhere; later the window stays where the user moved it.
  if (!placed_) {
    placed_ = true;
    if (const QScreen* s = screen()) {
      const QRect area = s->availableGeometry();
      // The frame geometry includes title bar and borders, and move places the frame's corner, so
      // the window is centred as a whole and not just its contents.
      QRect frame = frameGeometry();
      frame.moveCenter(area.center());
      move(frame.topLeft());
    }
  }
  QDialog::showEvent(event);
}

// Creates the controls and stores them under the numbers the rest of the code uses: txt[n] and
// chk[n] match the indexes of OptionsSnapshot and of the box rules. The signals are connected
// here, before the controls are filled, so filling them already runs the handlers. The key filter
// is installed at the end on the children present by then; a control added later needs its own.
void FrmOpt::build() {
  auto* fraOPT = new QGroupBox(QStringLiteral("Auswahl"), this);
  fraOPT->setObjectName(QStringLiteral("fraOPT"));
  fraOPT->setGeometry(Tw(15), Tw(15), Tw(1680), Tw(6030));
  auto* optLayout = new QVBoxLayout(fraOPT);
  optLayout->setContentsMargins(4, 4, 4, 4);
  pageGroup_ = new QButtonGroup(this);
  pageGroup_->setExclusive(true);
  for (int i = 0; i < 6; ++i) {
    auto* b = new QToolButton(fraOPT);
    b->setObjectName(QStringLiteral("Opt%1").arg(i));
    b->setCheckable(true);
    // The first three captions are placeholders until OptionenDarstellen sets the real ones. The
    // last three buttons start disabled and are released there when the hardware they belong to is
    // present.
    b->setText(i < 3 ? QStringLiteral("Option1") : QString::fromUtf8(kPageCaptions[i]));
    b->setIcon(style()->standardIcon(PageIcon(i)));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (i >= 3) b->setEnabled(false);
    pageGroup_->addButton(b, i);
    optLayout->addWidget(b);
    opt[i] = b;
  }
  // A change of page sends two signals, one for the button going off and one for the button coming
  // on; only the second turns the page. setChecked from code sends them too, which typedValuesFit
  // uses to bring up the page of a refused box.
  connect(pageGroup_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) OptionenFraAnzeigen(id);
  });

  pages = new QStackedWidget(this);
  pages->setGeometry(Tw(1740), Tw(15), Tw(5910), Tw(6015));

  const auto newText = [this](int n, const QString& initial, double pt = 12) {
    auto* e = new QLineEdit(initial);
    // eventFilter recognises the number boxes by the "txt" at the start of this name. A box named
    // otherwise would accept letters.
    e->setObjectName(QStringLiteral("txt%1").arg(n));
    e->setFont(LabelFont(pt));
    e->setMaximumWidth(90);
    e->installEventFilter(this);
    txt[n] = e;
    return e;
  };
  const auto newLabel = [](const QString& text, const QFont& font) {
    auto* l = new QLabel(text);
    l->setFont(font);
    l->setWordWrap(true);
    return l;
  };
  const auto newCheck = [this](int n, const QString& caption = QString()) {
    auto* c = new QCheckBox(caption);
    c->setObjectName(QStringLiteral("chk%1").arg(n));
    chk[n] = c;
    // toggled comes for clicks and for setChecked alike, but only when the state really changes.
    // Setting an unticked box to false therefore does not reach onCheck.
    connect(c, &QCheckBox::toggled, this, [this, n](bool on) { onCheck(n, on); });
    return c;
  };
  const QFont big = LabelFont(12);
  const QFont blue = SansFont(9.75);
  // The captions of the check boxes that have no caption of their own.
  const auto newBlueLabel = [&newLabel, &blue](const QString& text) {
    QLabel* l = newLabel(text, blue);
    l->setStyleSheet(QStringLiteral("color: #0000c0;"));
    return l;
  };

  for (int p = 0; p < 6; ++p) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("fra%1").arg(p));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    // The info labels and pictures count from 1 while the pages count from 0: lblInfo[4] and
    // picInfo[4] belong to fra[3], the pit stop page.
    lblInfo[p + 1] = new QLabel;
    lblInfo[p + 1]->setWordWrap(true);
    lblInfo[p + 1]->setFont(SansFont(8.25));
    lblInfo[p + 1]->setStyleSheet(QStringLiteral("background: white;"));
    lblInfo[p + 1]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picInfo[p + 1] = new QLabel;
    picInfo[p + 1]->setFixedSize(Tw(1215), Tw(960));
    picInfo[p + 1]->setAlignment(Qt::AlignCenter);
    top->addWidget(lblInfo[p + 1], 1);
    top->addWidget(picInfo[p + 1]);
    v->addLayout(top);
    fra[p] = page;
    pages->addWidget(page);
  }

  // Page 0: the race.
  {
    auto* box = new QGroupBox(QStringLiteral("Rennmodus"));
    auto* g = new QGridLayout(box);
    // Exclusive: a click on the selected kind keeps it selected.
    optModus[0] = new QRadioButton(QStringLiteral("Rundenrennen"));
    optModus[1] = new QRadioButton(QStringLiteral("Zeitrennen"));
    for (auto* r : optModus) {
      r->setFont(SansFont(12));
      // raceKindChanged uses chk[8] and chk[9], which are created further down, so neither race
      // kind may be selected before those lines have run.
      connect(r, &QRadioButton::toggled, this, [this](bool on) {
        if (on) raceKindChanged();
      });
    }
    g->addWidget(optModus[0], 0, 0, 1, 2);
    g->addWidget(optModus[1], 1, 0, 1, 2);
    g->addWidget(newLabel(QStringLiteral("Rundenanzahl:"), big), 2, 0);
    g->addWidget(newText(1, QStringLiteral("10")), 2, 1);
    auto* lbl5 = newLabel(QStringLiteral("Rennzeit :"), big);
    lbl5->setObjectName(QStringLiteral("lbl5"));
    g->addWidget(lbl5, 3, 0);
    auto* h = new QHBoxLayout;
    h->addWidget(newText(5, QStringLiteral("10")));
    h->addWidget(newLabel(QStringLiteral("min."), big));
    g->addLayout(h, 3, 1);
    const QString tip = QStringLiteral("Gewinner ist der, der die beste Rundenzeit gefahren ist.");
    g->addWidget(newCheck(8, QStringLiteral("mit Rennende, wenn erster im Ziel")), 4, 0, 1, 2);
    g->addWidget(newCheck(9, QStringLiteral("mit Rennende, wenn alle im Ziel")), 5, 0, 1, 2);
    g->addWidget(newCheck(5, QStringLiteral("mit Rundenbestzeit Bewertung")), 6, 0, 1, 2);
    for (int n : {5, 8, 9}) {
      chk[n]->setToolTip(tip);
      chk[n]->setFont(SansFont(12));
    }
    // The cast relies on the loop above, which gave each page a QVBoxLayout as its top layout. The
    // same holds for the other pages.
    auto* pl = static_cast<QVBoxLayout*>(fra[0]->layout());
    pl->addWidget(box);
    pl->addStretch();
  }

  // Page 1: the track.
  {
    // One line each: the blanks of the scale's caption put "1:" right before its box.
    const auto plainLabel = [&newLabel](const QString& text, const QFont& font) {
      QLabel* l = newLabel(text, font);
      l->setWordWrap(false);
      return l;
    };
    auto* g = new QGridLayout;
    g->addWidget(plainLabel(QStringLiteral("Auto Maßstab                    1:"), big), 0, 0);
    g->addWidget(newText(0, QStringLiteral("32")), 0, 1);
    g->addWidget(plainLabel(QStringLiteral("Streckenlänge [m] :"), big), 1, 0);
    g->addWidget(newText(2, QStringLiteral("10")), 1, 1);
    auto* l7 = plainLabel(QStringLiteral("Sperrzeit [sec]:"), big);
    l7->setToolTip(QStringLiteral("Totzeit für Schaltkontakte"));
    g->addWidget(l7, 2, 0);
    g->addWidget(newText(7, QStringLiteral("2")), 2, 1);
    g->setColumnStretch(2, 1);
    auto* pl = static_cast<QVBoxLayout*>(fra[1]->layout());
    pl->addLayout(g);
    pl->addStretch();
  }

  // Page 2: sound, reporter, display.
  {
    auto* sound = new QGroupBox;
    sound->setObjectName(QStringLiteral("fraSound"));
    auto* sg = new QGridLayout(sound);
    auto* h3 = new QHBoxLayout;
    h3->addWidget(newCheck(3));
    auto* l3 = newBlueLabel(QStringLiteral("Tonausgabe"));
    h3->addWidget(l3, 1);
    sg->addLayout(h3, 0, 0, 1, 4);
    cmbAudio = new QComboBox;
    cmbAudio->setObjectName(QStringLiteral("cmbAudio"));
    cmbAudio->setEditable(true);
    cmbAudio->setInsertPolicy(QComboBox::NoInsert);
    sg->addWidget(cmbAudio, 1, 0);
    const QStyle::StandardPixmap audioIcons[3] = {QStyle::SP_DialogOpenButton, QStyle::SP_MediaPlay,
                                                  QStyle::SP_BrowserReload};
    const char* const audioTips[3] = {"WAV Datei wählen", "Abspielen", "Zurücksetzen"};
    for (int i = 0; i < 3; ++i) {
      cmdAudio[i] = new QToolButton;
      cmdAudio[i]->setObjectName(QStringLiteral("cmdAudio%1").arg(i));
      cmdAudio[i]->setIcon(style()->standardIcon(audioIcons[i]));
      cmdAudio[i]->setToolTip(QString::fromUtf8(audioTips[i]));
      sg->addWidget(cmdAudio[i], 1, i + 1);
    }
    lblSoundFile = new QLabel;
    lblSoundFile->setObjectName(QStringLiteral("lbl6"));
    lblSoundFile->setWordWrap(true);
    sg->addWidget(lblSoundFile, 2, 0, 1, 4);
    connect(cmdAudio[0], &QToolButton::clicked, this, [this] { ChooseSound(); });
    connect(cmdAudio[1], &QToolButton::clicked, this, [this] { PlayChosenSound(); });
    connect(cmdAudio[2], &QToolButton::clicked, this, [this] { ResetSounds(); });
    // activated comes only when the user picks an entry, so audioRow_ follows the user's choice.
    // Typing into the field sets it to -1 below, because the text then no longer stands for a row
    // of the sound table.
    connect(cmbAudio, qOverload<int>(&QComboBox::activated), this, [this](int row) {
      audioRow_ = row;
      showSoundFile();
    });
    connect(cmbAudio->lineEdit(), &QLineEdit::textEdited, this, [this] {
      audioRow_ = -1;
      showSoundFile();
    });

    auto* g = new QGridLayout;
    int row = 0;
    const auto checkRow = [&](int n, const QString& label) {
      g->addWidget(newCheck(n), row, 0);
      g->addWidget(newBlueLabel(label), row, 1);
      ++row;
    };
    checkRow(7, QStringLiteral("Reporter* aktivieren"));
    cmbAgent = new QComboBox;
    cmbAgent->setObjectName(QStringLiteral("cmbAgent"));
    cmbAgent->setEditable(true);
    cmbAgent->setInsertPolicy(QComboBox::NoInsert);
    g->addWidget(cmbAgent, row++, 1);
    checkRow(6, QStringLiteral("Rennanzeige in Tabellenform"));
    checkRow(4, QStringLiteral("Drucken von Renndaten(im Modus:normales Rennen)"));
    checkRow(20, QStringLiteral("mit Pausen Einstellungen anzeigen."));
    auto* l30 = newLabel(QStringLiteral("Startampel Logo :"), blue);
    l30->setToolTip(QStringLiteral("Totzeit für Schaltkontakte"));
    g->addWidget(l30, row, 1);
    cmdLogo = new QToolButton;
    cmdLogo->setObjectName(QStringLiteral("cmdLogo"));
    cmdLogo->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    cmdLogo->setToolTip(QStringLiteral("JPG Datei wählen"));
    connect(cmdLogo, &QToolButton::clicked, this, [this] { ChooseLogo(); });
    g->addWidget(cmdLogo, row++, 0);
    auto* pl = static_cast<QVBoxLayout*>(fra[2]->layout());
    pl->addWidget(sound);
    pl->addLayout(g);
    pl->addStretch();
  }

  // Page 3: pit stops.
  {
    auto* g = new QGridLayout;
    g->setVerticalSpacing(3);
    g->setColumnStretch(0, 1);
    int row = 0;
    // c and t are the numbers of the check box and of the number box. A pair fills all three grid
    // columns that line uses for label, box and unit, and both share row, so they can be mixed in
    // calling order.
    const auto pair = [&](int c, const QString& cl, int t, const QString& tl, const QString& init) {
      auto* box = new QGroupBox;
      auto* bg = new QGridLayout(box);
      bg->setContentsMargins(6, 2, 6, 2);
      bg->setVerticalSpacing(2);
      bg->setColumnStretch(1, 1);
      bg->addWidget(newCheck(c), 0, 0);
      bg->addWidget(newBlueLabel(cl), 0, 1, 1, 2);
      bg->addWidget(newLabel(tl, LabelFont(10)), 1, 1);
      bg->addWidget(newText(t, init, 10), 1, 2);
      g->addWidget(box, row++, 0, 1, 3);
    };
    const auto line = [&](int t, const QString& label, const QString& init, const QString& unit) {
      g->addWidget(newLabel(label, LabelFont(10)), row, 0);
      g->addWidget(newText(t, init, 10), row, 1);
      if (!unit.isEmpty()) g->addWidget(newLabel(unit, LabelFont(10)), row, 2);
      ++row;
    };
    pair(0, QStringLiteral("Boxenstopp mit Tanken"), 9,
         QStringLiteral("Tankgeschwindigkeit [%/sec.] :"), QStringLiteral("10"));
    pair(2, QStringLiteral("Boxenstopp mit Reifenwechsel"), 11,
         QStringLiteral("Reifenwechsel [%/sec.] :"), QStringLiteral("10"));
    line(8, QStringLiteral("Ø Boxenstoppanzahl:"), QStringLiteral("2"), QString());
    line(10, QStringLiteral("Boxenstandzeit :"), QStringLiteral("10"), QStringLiteral("sec."));
    line(12, QStringLiteral("Rundenzeitvorgabe :"), QStringLiteral("10"), QStringLiteral("sec."));
    auto* note = new QLabel(QStringLiteral("(bei 0 sec. wird der Bahnrekord als Basis genommen)"));
    note->setWordWrap(true);
    g->addWidget(note, row++, 0, 1, 3);
    pair(1, QStringLiteral("TopSpeed Messung "), 19, QStringLiteral("Abstand der Sensoren:"),
         QStringLiteral("380"));
    auto* pl = static_cast<QVBoxLayout*>(fra[3]->layout());
    pl->addLayout(g);
    pl->addStretch();
  }

  // Page 4: track power.
  {
    auto* frame = new QGroupBox;
    frame->setObjectName(QStringLiteral("fraBahnStrom"));
    auto* g = new QGridLayout(frame);
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(2);
    g->setColumnStretch(1, 1);
    const QFont small = LabelFont(10);
    const auto newText10 = [&newText](int n, const QString& initial) {
      return newText(n, initial, 10);
    };
    int row = 0;
    g->addWidget(newCheck(10), row, 0);
    g->addWidget(newBlueLabel(QStringLiteral("Bahnstrom aktivieren")), row++, 1, 1, 2);
    g->addWidget(newLabel(QStringLiteral("Bahnstromabschaltung bei..."), small), row++, 0, 1, 3);
    g->addWidget(newCheck(15), row, 0);
    g->addWidget(newLabel(QStringLiteral("Fehlstart,                  Bestrafzeit [sec.]:"), small),
                 row, 1);
    g->addWidget(newText10(15, QStringLiteral("2")), row++, 2);
    g->addWidget(newCheck(14), row, 0);
    g->addWidget(newLabel(QStringLiteral("PAUSE / CRASH <Leertaste> :"), small), row++, 1);
    g->addWidget(newLabel(QStringLiteral("Nachlaufzeit [sec.]"), small), row, 1);
    g->addWidget(newText10(20, QStringLiteral("1")), row++, 2);
    g->addWidget(newCheck(13), row, 0);
    g->addWidget(newLabel(QStringLiteral("Rennende, Wiedereinschaltzeit [sec.]:"), small), row, 1);
    g->addWidget(newText10(16, QStringLiteral("10")), row++, 2);
    g->addWidget(newLabel(QStringLiteral("Verhalten bei Tank und Reifen-Verbrauch"), small), row++,
                 0, 1, 3);
    g->addWidget(newCheck(11), row, 0);
    g->addWidget(newLabel(QStringLiteral("Stotterverhalten"), small), row++, 1);
    g->addWidget(newLabel(QStringLiteral("Grenzen: Tank [%]"), small), row, 1);
    g->addWidget(newText10(13, QStringLiteral("5")), row++, 2);
    g->addWidget(newLabel(QStringLiteral("Reifen [%]:"), small), row, 1);
    g->addWidget(newText10(14, QStringLiteral("5")), row++, 2);
    g->addWidget(newLabel(QStringLiteral("Dauer [msec.]:"), small), row, 1);
    g->addWidget(newText10(18, QStringLiteral("300")), row++, 2);
    g->addWidget(newLabel(QStringLiteral("Faktor z.b. 0,5 :"), small), row, 1);
    g->addWidget(newText10(17, QStringLiteral("1")), row++, 2);
    chkTestBSBahnStrom = new QCheckBox(QStringLiteral("Test"));
    chkTestBSBahnStrom->setObjectName(QStringLiteral("chkTestBSBahnStrom"));
    chkTestBSBahnStrom->installEventFilter(this);
    connect(chkTestBSBahnStrom, &QCheckBox::toggled, this, [this](bool on) { powerTest(on); });
    g->addWidget(chkTestBSBahnStrom, row++, 1);
    auto* pl = static_cast<QVBoxLayout*>(fra[4]->layout());
    pl->addWidget(frame);
    pl->addStretch();
  }

  // Page 5: the control unit; the tank block stays hidden.
  {
    auto* g = new QGridLayout;
    int row = 0;
    for (auto [n, label] :
         {std::pair{17, "CU Dialog anzeigen, Einstell- ungen für Fahrzeuge setzen."},
          std::pair{19, "automatisch Tankinhalte zurücksetzten."},
          std::pair{18, "Postion Tower angeschlossen"}}) {
      auto* box = new QGroupBox;
      auto* bg = new QHBoxLayout(box);
      bg->addWidget(newCheck(n));
      bg->addWidget(newBlueLabel(QString::fromUtf8(label)), 1);
      g->addWidget(box, row++, 0);
    }
    auto* hidden = new QGroupBox;
    hidden->setObjectName(QStringLiteral("Frame3_3"));
    auto* hg = new QHBoxLayout(hidden);
    hg->addWidget(newCheck(16));
    hg->addWidget(new QLabel(QStringLiteral("Tankinhalt vor START auf 100% setzten")));
    // Hidden, but chk[16] exists all the same: OptionenDarstellen still fills it, and onCheck
    // carries its tick into the control unit's record.
    hidden->setVisible(false);
    g->addWidget(hidden, row++, 0);
    auto* pl = static_cast<QVBoxLayout*>(fra[5]->layout());
    pl->addLayout(g);
    pl->addStretch();
  }

  cmd[0] = new QPushButton(QStringLiteral("F10"), this);
  cmd[0]->setObjectName(QStringLiteral("Cmd0"));
  cmd[0]->setGeometry(Tw(4065), Tw(6165), Tw(1395), Tw(700));
  // Return in a number box presses the default button, so it applies, saves and closes as F10
  // does.
  cmd[0]->setDefault(true);
  cmd[1] = new QPushButton(QStringLiteral("&Konfiguration F11"), this);
  cmd[1]->setObjectName(QStringLiteral("Cmd1"));
  // The caption must fit whatever font the system gives: the button grows to the left.
  const int f11Width = std::max(
      Tw(1395), cmd[1]->fontMetrics().horizontalAdvance(QStringLiteral("Konfiguration F11")) + 16);
  // The right edge stays at 413 + 93 = 506 pixels whatever the width: a button 130 wide starts at
  // 376, one of the minimum width 93 at 413.
  cmd[1]->setGeometry(Tw(6195) + Tw(1395) - f11Width, Tw(6180), f11Width, Tw(700));
  connect(cmd[0], &QPushButton::clicked, this, [this] { CmdF10(); });
  connect(cmd[1], &QPushButton::clicked, this, [this] { CmdF11(); });

  // The window sees every key first.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

void FrmOpt::OptionenDarstellen() {
  SettingsRecord& s = Live();
  const PitStopSettingsRecord& pit = s.tPitStop;
  const TrackPowerSettingsRecord& tp = s.tTrackPower;
  ControlUnitRecord& cu = gControlUnit[1];
  using basic::NumToText;

  // Read by printQuestion, which chk[4] reaches while being filled. Without the flag a stored tick
  // would clear the printout window's own setting and could ask about printing before the window
  // is even up. The other cases of onCheck do run during the filling.
  bFillingControls = true;
  txt[0]->setText(QString::number(s.iScale));
  txt[1]->setText(QString::number(s.iRaceLaps));
  txt[5]->setText(RaceMinutesText(s.dRaceDuration));
  txt[7]->setText(NumToText(s.dDeadTime));
  txt[1]->setEnabled(true);
  txt[5]->setEnabled(true);
  if (auto* l5 = findChild<QLabel*>(QStringLiteral("lbl5")))
    l5->setText(QStringLiteral("Zeitrennen:"));
  txt[2]->setText(NumToText(s.dTrackLength));

  chk[3]->setChecked(s.bSoundOn);
  chk[4]->setChecked(s.bPrintAtRaceEnd);
  chk[5]->setChecked(s.bBestLapRanking);
  chk[8]->setChecked(s.bEndAtFirstFinish);
  chk[9]->setChecked(s.bEndWhenAllFinished);

  // A race kind outside 0 and 1 (a hand-edited file) shows the lap race, which F10 stores.
  optModus[s.iRaceType == 1 ? 1 : 0]->setChecked(true);
  raceKindChanged();

  chk[0]->setChecked(pit.bRefuel);
  txt[8]->setText(QString::number(pit.lPitStopCount));
  txt[10]->setText(NumToText(pit.dPitStandTime));
  txt[12]->setText(NumToText(pit.dRefLapPreset));
  txt[11]->setText(NumToText(pit.dTyreChangeRate));
  txt[9]->setText(NumToText(pit.dRefuelRate));
  txt[19]->setText(NumToText(pit.dTopSpeedDistance));
  txt[20]->setText(QString::number(s.iPauseDelay));
  chk[2]->setChecked(pit.bTyreChange);

  {
    // The signals are held back so that the display is switched once, by the direct onCheck call
    // below, after the lane count has had its say. That call is needed in any case: setting the
    // box to the state it already has sends no signal, and the multi-lane frame would not be
    // brought into line.
    const QSignalBlocker block(chk[6]);
    chk[6]->setChecked(s.iDisplayType != 0);
  }
  chk[20]->setChecked(s.bPausePanel);
  // More than two lanes need the table, so the tick is set and locked. Left free, unticking it
  // would make onCheck set the lane count to 2.
  if (s.iLaneCount > 2) {
    const QSignalBlocker block(chk[6]);
    chk[6]->setChecked(true);
    chk[6]->setEnabled(false);
  }
  onCheck(6, chk[6]->isChecked());

  // The boxes show the stored values even with track power off: F10 reads them back, and the
  // initial texts would replace what the user set.
  txt[15]->setText(QString::number(tp.iFalseStartPowerOffTime));
  txt[16]->setText(QString::number(tp.lFinishPowerOffTime));
  txt[13]->setText(NumToText(tp.dTankLimit));
  txt[14]->setText(NumToText(tp.dTyreLimit));
  txt[18]->setText(QString::number(tp.iStutterTime));
  txt[17]->setText(NumToText(tp.dStutterFactor));
  // The ticks have to follow the boxes. Ticking 13 or 15 makes onCheck read box 16 or 15 and store
  // the time; before the boxes are filled it would find the initial texts 10 and 2 and overwrite
  // the user's values with them.
  if (s.iComPort2Mode == kPort2PowerLines || s.iComPort2Mode == kPort2UsbPower) {
    chk[10]->setChecked(true);
    chk[11]->setChecked(tp.bStutterAtLimits);
    chk[13]->setChecked(tp.bPowerOffAtFinish);
    chk[14]->setChecked(tp.bPowerOffInPause);
    chk[15]->setChecked(tp.bFalseStartPowerCut);
  }

  MSAgentEinlesen();
  chk[7]->setChecked(gReporterOn);
  bReporterAtOpen = chk[7]->isChecked();

  chk[1]->setChecked(pit.bTopSpeed);

  for (int p = 0; p < 3; ++p) {
    opt[p]->setText(QString::fromUtf8(kPageCaptions[p]));
    lblInfo[p + 1]->setText(PageHelp(p));
  }
  opt[0]->setChecked(true);
  OptionenFraAnzeigen(0);

  if (pit.bPitStopHardware) {
    lblInfo[4]->setText(PageHelp(3));
    opt[3]->setEnabled(s.iControlUnitKind != kCuStatusFrames);
  }
  if (s.bComPort2Ready && (s.iLaneCount == 2 || gUsbBox[1].bAlive)) {
    lblInfo[5]->setText(PageHelp(4));
    opt[4]->setEnabled(true);
  }
  if (s.iControlUnitKind == kCuStatusFrames) {
    lblInfo[6]->setText(PageHelp(5));
    opt[5]->setVisible(true);
    opt[5]->setEnabled(true);
    chk[17]->setChecked(cu.bCuDialog);
    chk[19]->setChecked(cu.bTankReset);
    chk[18]->setChecked(cu.bPositionTower);
    chk[16]->setChecked(cu.bSetTank);
  } else {
    opt[5]->setVisible(false);
    opt[5]->setEnabled(false);
    cu.iTankSliderValue = 0;
  }

  cmbAudio->clear();
  for (int i = 0; i < kSoundCount; ++i) {
    // Row and index in aSounds must stay equal, since AudioNummer uses the row directly. A sound
    // without a description therefore gets a line of dashes instead of being left out.
    const QString d = s.aSounds[i].sDescription;
    cmbAudio->addItem(d.isEmpty() ? QStringLiteral("-------------------------") : d);
  }
  // setCurrentIndex does not send activated, so audioRow_ and the file label have to be set by
  // hand.
  cmbAudio->setCurrentIndex(1);
  audioRow_ = 1;
  showSoundFile();

  // Adding entries to an empty combo box selects the first of them, and ticking chk[7] can change
  // the text as well. The character in force is therefore put in only after both.
  cmbAgent->setEditText(gReporterCharacterFile);
  setFixedSize(Tw(15) + Tw(1680) + Tw(5910) + Tw(200), Tw(6990));
  bFillingControls = false;
  // The baseline for what counts as changed, taken once the controls show the stored values.
  // bFilled_ is raised only afterwards, because Snapshot compares with filled_ as soon as it is
  // set.
  filled_ = Snapshot();
  bFilled_ = true;
}

void FrmOpt::OptionenFraAnzeigen(int iIndex) {
  if (iIndex < 0 || iIndex > 5) return;
  pages->setCurrentIndex(iIndex);
  const QPixmap pic = opt[iIndex]->icon().pixmap(64, 64);
  picInfo[iIndex + 1]->setPixmap(
      pic.scaled(picInfo[iIndex + 1]->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void FrmOpt::MSAgentEinlesen() { cmbAgent->addItems(ReporterCharacterFiles()); }

// The entry of aSounds that choosing, playing and showing a file refer to. After free typing
// audioRow_ is -1 and entry 1 stands in, so a WAV file chosen then goes to aSounds[1]. Row 0 is a
// real entry and stays 0.
int FrmOpt::AudioNummer() const { return audioRow_ < 0 ? 1 : audioRow_; }

void FrmOpt::showSoundFile() { lblSoundFile->setText(Live().aSounds[AudioNummer()].sFile); }

// The end at the first finisher belongs to the lap race, the end when all have finished to the
// timed race. The box that does not apply is only greyed: it keeps its tick, and F10 stores that
// tick as well.
void FrmOpt::raceKindChanged() {
  chk[8]->setEnabled(optModus[0]->isChecked());
  chk[9]->setEnabled(optModus[1]->isChecked());
}

// Runs for each change of a numbered check box, by the user or by code. What it writes holds in
// memory at once and is not taken back when the window is closed without F10; it reaches the file
// with the next SaveOptions. The boxes in kF10Checks fall through to default and wait for F10.
void FrmOpt::onCheck(int n, bool on) {
  SettingsRecord& s = Live();
  TrackPowerSettingsRecord& tp = s.tTrackPower;
  ControlUnitRecord& cu = gControlUnit[1];
  switch (n) {
    case 1: s.tPitStop.bTopSpeed = on; break;
    case 4: printQuestion(on); break;
    case 6:
      if (on) {
        // A table already on screen is left as it is; a change of the display builds it with
        // the race on screen (figures and lap chart) kept.
        const bool change = s.iDisplayType == 0;
        s.iDisplayType = 1;
        Host().ShowMultiLaneFrame(true);
        if (change) {
          Screen().IntGridMorePlayerKeepingRace();
          // The two-lane screen kept its figures to itself: each lane of the race is drawn.
          for (int lane = 1; lane <= LaneCount(); ++lane) {
            LaneRecord& l = gLanes[static_cast<size_t>(lane)];
            // A lane with neither laps nor time has nothing to draw. One with time but no full lap
            // yet is still drawn.
            if (l.iLaps == 0 && l.dTotalTime <= 0) continue;
            Screen().InGrid(static_cast<int16_t>(lane), l.iLaps, l.dLapTime, l.dBestLap,
                            l.dTotalTime, l.dLapSpeed, true);
            // A place the two-lane screen showed stands over the lane's row.
            if (lane < static_cast<int>(MainModel().picDriver.size()) &&
                MainModel().picDriver[static_cast<size_t>(lane)].bVisible)
              ShowPlace(static_cast<int16_t>(lane));
          }
        }
      } else {
        // The two-lane screen fixes the lane count at 2. OptionenDarstellen locks the tick when it
        // finds more than two lanes, so the user cannot cut a race of four lanes down this way.
        s.iDisplayType = 0;
        s.iLaneCount = 2;
        Host().ShowMultiLaneFrame(false);
      }
      break;
    case 7:
      gReporterOn = on;
      if (!on) {
        // Only the text is emptied; gReporterCharacterFile keeps the name, so ticking the box
        // again can bring it back.
        cmbAgent->setEditText(QString());
      } else if (cmbAgent->currentText().isEmpty()) {
        // Ticked again: the character in force comes back, so F10 does not load a nameless one.
        cmbAgent->setEditText(!gReporterCharacterFile.isEmpty() ? gReporterCharacterFile
                                                                 : cmbAgent->itemText(0));
      }
      break;
    case 10:
      s.iComPort2Mode = on ? (gUsbBox[1].bAlive ? kPort2UsbPower : kPort2PowerLines) : kPort2None;
      break;
    case 11: tp.bStutterAtLimits = on; break;
    case 13:
      tp.bPowerOffAtFinish = on;
      // Only a time F10 would take: the next opening shows it, and F10 keeps what it shows.
      if (const auto v = BoxValue(16, txt[16]->text())) tp.lFinishPowerOffTime = *basic::CLng(*v);
      break;
    case 14: tp.bPowerOffInPause = on; break;
    case 15:
      tp.bFalseStartPowerCut = on;
      if (const auto v = BoxValue(15, txt[15]->text()))
        tp.iFalseStartPowerOffTime = *basic::CInt(*v);
      break;
    case 16: cu.bSetTank = on; break;
    case 17: cu.bCuDialog = on; break;
    case 18:
      if (on) {
        cu.bPositionTower = true;
        // Position tower and tank reset exclude each other. Unticking 19 runs onCheck again, which
        // clears bTankReset; that branch touches no other box, so the calls end there. Case 19
        // does the same the other way round.
        chk[19]->setChecked(false);
      } else {
        cu.bPositionTower = false;
      }
      break;
    case 19:
      if (on) {
        cu.bTankReset = true;
        chk[18]->setChecked(false);
      } else {
        cu.bTankReset = false;
      }
      break;
    case 20: s.bPausePanel = on; break;
    default: break;  // F10 reads the others
  }
}

void FrmOpt::printQuestion(bool on) {
  if (bFillingControls) return;
  Host().ClearPrintoutNoShow();
  SettingsRecord& s = Live();
  if (!on) {
    s.bPrintAtRaceEnd = false;
    return;
  }
  s.bPrintAtRaceEnd = true;
  // The race the printout shows: after a group race's last run the lanes stand at 0 laps, but
  // the run is there to print.
  const PrintedRace race = RaceToPrint();
  for (int lane = 1; lane <= std::min(LaneCount(), race.laneCount); ++lane) {
    // A lane counts only from its second lap on. The first such lane brings the question, and both
    // answers leave the loop, so it is asked at most once. If no lane has that many, the tick is
    // stored without a question.
    if (TotalLaps(race.lanes[static_cast<size_t>(lane)].lane) <= 1) continue;
    const int answer = MsgBox(QStringLiteral("Dialog zum Drucken von Renndaten öffnen?\r\n"),
                              vb::YesNo | vb::Question, QStringLiteral("Druckfenster"));
    if (answer != vb::Yes) {
      // Declining refers only to the dialog now: bPrintAtRaceEnd stays set, and printing at the
      // end of the race remains on.
      bPrintAfterClose = false;
      return;
    }
    // Set before CmdF10, which hands it to FinishF10. If F10 refuses a value, the window stays
    // open and the flag stays set, so the printout follows the next F10 that succeeds.
    bPrintAfterClose = true;
    MsgBox(
        QStringLiteral("Optionsfenster wird geschlossen und die Einstellungen werden gespeichert!"),
        vb::OKOnly | vb::Information, AppTitle());
    CmdF10();  // ends the window; nothing here may touch it afterwards
    return;
  }
}

// Starts the stutter timers of all lanes with the values now in the boxes, writing them straight
// into the live settings. It corrects instead of refusing: a duration of 70000 becomes 300 and a
// factor of 12 becomes 1, and the boxes are rewritten to show it. If the new text differs from the
// one at opening, the box counts as changed.
void FrmOpt::powerTest(bool on) {
  SettingsRecord& s = Live();
  TrackPowerSettingsRecord& tp = s.tTrackPower;
  if (!on) {
    stopPowerTest();
    return;
  }
  const double t = basic::Val(txt[18]->text());
  if (t < 0 || t > 60000)
    tp.iStutterTime = 300;
  else if (const auto v = basic::CLng(t))
    tp.iStutterTime = *v;
  txt[18]->setText(QString::number(tp.iStutterTime));
  const auto f = basic::CDbl(txt[17]->text());
  tp.dStutterFactor = (f && *f > 0 && *f <= 10) ? *f : 1.0;
  txt[17]->setText(basic::NumToText(tp.dStutterFactor));
  for (int lane = 1; lane <= LaneCount(); ++lane)
    Timing().InitTimerBahnStrom(static_cast<int16_t>(lane), true, tp.iStutterTime);
}

// Switches the timers off for each lane. It is also called when the test box loses the focus, so
// it may run with the tick still set, and again later when the tick is removed.
void FrmOpt::stopPowerTest() {
  const SettingsRecord& s = Live();
  for (int lane = 1; lane <= LaneCount(); ++lane)
    Timing().InitTimerBahnStrom(static_cast<int16_t>(lane), false, s.tTrackPower.iStutterTime);
}

void FrmOpt::ChooseSound() {
  PromptRequest r;
  r.kind = PromptKind::OpenFile;
  r.title = QStringLiteral("WAV Datei wählen");
  r.folder = Live().sDataFolder;  // not wherever the program was started from
  r.defaultText = QStringLiteral("*.wav");
  r.filter = QStringLiteral("Audio (*.wav)");
  const PromptAnswer a = AskPrompt(r);
  if (!a.accepted || a.text.isEmpty()) return;
  // The file name goes into the live table at once and stays there even if the window is then
  // closed without F10. The label is set along with it, so both show the same file.
  Live().aSounds[AudioNummer()].sFile = a.text;
  lblSoundFile->setText(a.text);
}

void FrmOpt::PlayChosenSound() { PlaySoundEntry(Live().aSounds[AudioNummer()], true); }

void FrmOpt::ResetSounds() {
  // Return keeps the sounds chosen.
  if (MsgBox(QStringLiteral("Auf ursprüngliche Dateien zurücksetzten?"),
             vb::YesNo | vb::Question | vb::DefaultButton2, AppTitle()) != vb::Yes)
    return;
  InitSoundTable();
  showSoundFile();
}

void FrmOpt::ChooseLogo() {
  PromptRequest r;
  r.kind = PromptKind::OpenFile;
  r.title = QStringLiteral("JPG Datei wählen");
  r.folder = Live().sDataFolder;
  r.defaultText = QStringLiteral("*.jpg");
  r.filter = QStringLiteral("Logo (*.jpg)");
  const PromptAnswer a = AskPrompt(r);
  if (!a.accepted || a.text.isEmpty()) return;
  // A name whose file does not exist clears the logo; it does not keep the previous one.
  // Cancelling the prompt leaves it alone.
  Live().sStartLightLogo = FileExists(a.text) ? a.text : QString();
}

// Copies the controls so that checking and applying need no window. A box counts as kept when its
// text equals the one at opening, so a value typed over and then restored is unchanged again. For
// a number without a box both texts are empty, which also makes it kept.
OptionsSnapshot FrmOpt::Snapshot() const {
  OptionsSnapshot snap;
  for (int i = 0; i < 21; ++i) {
    // Not every number has a box.
    if (txt[i]) snap.txt[i] = txt[i]->text();
    if (chk[i]) snap.chk[i] = chk[i]->isChecked();
    snap.kept[i] = bFilled_ && snap.txt[i] == filled_.txt[i];
  }
  snap.bLapRace = optModus[0]->isChecked();
  snap.sAgentText = cmbAgent->currentText();
  snap.bReporterAtOpen = bReporterAtOpen;
  return snap;
}

// Tells whether leaving now would lose something. Ticks that onCheck has already carried into the
// settings are left out; only what waits for F10 is compared.
bool FrmOpt::hasTypedChanges() const {
  const OptionsSnapshot now = Snapshot();
  for (int i = 0; i < 21; ++i)
    if (!now.kept[i]) return true;
  for (int n : kF10Checks)
    if (now.chk[n] != filled_.chk[n]) return true;
  if (now.bLapRace != filled_.bLapRace) return true;
  // The same condition under which ApplyReporterChoice takes a new character. With the reporter
  // off, or with the name emptied, F10 would not change it, so there is nothing to ask about.
  return gReporterOn && !now.sAgentText.isEmpty() && now.sAgentText != gReporterCharacterFile;
}

// Without changes the answer is Drop and no question appears. Any answer other than yes or no
// counts as staying, so typed values are not lost by dismissing the message.
FrmOpt::Leave FrmOpt::askAboutTyped() {
  if (!hasTypedChanges()) return Leave::Drop;
  const int a = MsgBox(QStringLiteral("Die geänderten Werte wurden noch nicht übernommen.\r\n"
                                      "Sollen sie übernommen und gespeichert werden?"),
                       vb::YesNoCancel | vb::Question, windowTitle());
  if (a == vb::Yes) return Leave::Take;
  if (a == vb::No) return Leave::Drop;
  return Leave::Stay;
}

// Shows the first refused value and puts the user in its box. False means the window must stay
// open, and the callers return at once.
bool FrmOpt::typedValuesFit() {
  const auto refused = CheckOptionValues(Snapshot());
  if (!refused) return true;
  // The page has to be in front before its box gets the focus further down. Checking the button is
  // enough, as its signal turns the page.
  opt[refused->page]->setChecked(true);
  MsgBox(refused->message, vb::OKOnly | vb::Exclamation, windowTitle());
  QLineEdit* box = txt[refused->box];
  box->setFocus(Qt::OtherFocusReason);
  box->selectAll();
  return false;
}

// The snapshot is taken and applied while the controls exist. What is needed afterwards, the
// result and the print flag, is copied to locals first, since unload schedules the window for
// deletion. A refused value ends the call with nothing applied.
void FrmOpt::CmdF10() {
  if (unloaded_ || !typedValuesFit()) return;
  const F10Result r = RunF10(Snapshot());
  const bool print = bPrintAfterClose;
  bPrintAfterClose = false;
  unload();
  FinishF10(r, print);
}

// Leaves the window for the wizard. Typed values are settled first: a refused one or Stay ends the
// call before the port is closed. When they are taken, the work of FinishF10 comes after the
// window has closed and before the wizard appears, without a printout. The port is closed before
// the wizard is shown.
void FrmOpt::CmdF11() {
  if (unloaded_) return;
  const Leave leave = askAboutTyped();
  if (leave == Leave::Stay) return;
  std::optional<F10Result> taken;
  if (leave == Leave::Take) {
    if (!typedValuesFit()) return;
    taken = RunF10(Snapshot());
  }
  RunF11();
  unload();
  if (taken) FinishF10(*taken, false);
  ShowWizardAfterF11();
}

// unloaded_ is set first, so a close event or a second F10 or F11 arriving during the steps below
// does not ask or save again. Unticking the test box runs powerTest, which switches the lanes'
// timers off. The window is deleted later, not here, because the caller is often a signal or key
// handler of one of its own controls that still has to return.
void FrmOpt::unload() {
  unloaded_ = true;
  if (chkTestBSBahnStrom->isChecked()) chkTestBSBahnStrom->setChecked(false);
  done(QDialog::Accepted);
  hide();
  deleteLater();
}

// Sees the events of the child controls before they do; returning true keeps an event from its
// control. Escape, F10 and F11 are caught here, so they work whichever control has the focus.
// CmdF10 may have closed the window by the time it returns, which is why the code returns without
// touching it further.
bool FrmOpt::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    const bool plain =
        !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    // Escape leaves as the close box does.
    if (k->key() == Qt::Key_Escape && !k->modifiers()) {
      close();
      return true;
    }
    if ((k->key() == Qt::Key_F10 || k->key() == Qt::Key_F11) && plain) {
      if (k->key() == Qt::Key_F10)
        CmdF10();
      else
        CmdF11();
      return true;
    }
    // Keys with Ctrl or Alt are commands (Ctrl+A selects the box's text), not typing.
    const bool command = k->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (auto* e = qobject_cast<QLineEdit*>(watched);
        e && !command && e->objectName().startsWith(QLatin1String("txt"))) {
      const QString t = k->text();
      // Only printable single characters are swallowed. Backspace, Tab and the arrow keys pass, so
      // "a" has no effect in a number box while "5" and editing keys work. The fields of the combo
      // boxes have no "txt" name and accept letters.
      if (t.size() == 1 && t[0].isPrint() && !IsNumberBoxChar(t[0])) return true;
    }
  } else if (event->type() == QEvent::FocusOut && watched == chkTestBSBahnStrom) {
    // The test must not run on unattended: when the focus leaves the box, the timers stop although
    // the tick stays.
    if (chkTestBSBahnStrom->isChecked()) stopPowerTest();
  }
  return QDialog::eventFilter(watched, event);
}

void FrmOpt::keyPressEvent(QKeyEvent* event) {
  // Reached when no control has the focus; QDialog would only hide the window.
  if (event->key() == Qt::Key_Escape && !event->modifiers()) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Closing by the title bar or Escape. After unload the question is skipped and the base class
// simply closes. With Drop the boxes' texts are lost, but ticks that onCheck has already stored
// remain in the live settings.
void FrmOpt::closeEvent(QCloseEvent* event) {
  if (!unloaded_) {
    switch (askAboutTyped()) {
      case Leave::Stay: event->ignore(); return;
      case Leave::Take:
        // F10 ends the window itself, or keeps it open on a value it refuses.
        event->ignore();
        CmdF10();
        return;
      case Leave::Drop: break;
    }
    // Here the window goes without unload, so the same three steps are repeated: mark it as left,
    // stop a running test, schedule the deletion.
    unloaded_ = true;
    if (chkTestBSBahnStrom->isChecked()) chkTestBSBahnStrom->setChecked(false);
    deleteLater();
  }
  QDialog::closeEvent(event);
}

OptionsService::~OptionsService() { delete win_.data(); }

FrmOpt* OptionsService::ensureWindow() {
  // The constructor fills the controls, so creating the window already runs onCheck on the live
  // settings. The test relies on win_ reading null once its window has been deleted.
  if (!win_) win_ = new FrmOpt(parent_);
  return win_;
}

void OptionsService::ShowOptions() {
  // A window the wizard's save loaded without showing holds the values of that moment (the
  // reporter's switch from before its question, for one): it is loaded afresh.
  if (win_ && win_ != shown_) delete win_.data();
  FrmOpt* w = ensureWindow();
  shown_ = w;
  // Blocks until the window is closed. Closing schedules the deletion, so w must not be used after
  // this line.
  w->exec();
}

void OptionsService::OptionenSpeichern() {
  // The returned window is not used, but creating it has an effect: filling the controls can
  // adjust the settings, for example iDisplayType to 1 with more than two lanes, so it has to come
  // before the save. Text typed into an open window is not included, since SaveOptions reads only
  // the settings in memory.
  ensureWindow();
  SaveOptions();
}
