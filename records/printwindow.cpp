/*
 * Shows a race printout in a text browser and sends that browser's document to the preview, the
 * printer or a file. RacePrintOut is the entry after a race: Build picks the standard or the
 * template printout, ShowHtml loads it, and the check boxes decide whether the window appears,
 * prints at once or only saves. Preview and print use the document as last loaded, so a changed
 * template or option counts only after a new build. Printing goes through the PrintSeam in force,
 * which can be replaced.
 */
#include "records/printwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/basic.h"
#include "core/cp1252.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "records/certificates.h"
#include "records/printout.h"
#include "records/templateprint.h"
#include "records/finishedrace.h"
#include "records/templates.h"
#include "ui/questionowner.h"

namespace {
PrintSeam gRealPrinting;
PrintSeam* gPrinting = nullptr;

// The theme's printer, or a small one drawn here where the theme has none.
QIcon PrinterIcon() {
  const QIcon theme = QIcon::fromTheme(QStringLiteral("document-print"));
  if (!theme.isNull()) return theme;
  QPixmap pm(16, 16);
  // A new pixmap has undefined content, so it is cleared before anything is drawn on it.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(Qt::white);
  p.drawRect(4, 1, 7, 5);  // paper going in
  p.setBrush(QColor(170, 170, 170));
  p.drawRect(1, 6, 13, 6);  // body
  p.setBrush(Qt::white);
  p.drawRect(4, 10, 7, 5);  // paper coming out
  return QIcon(pm);
}
// The printout's browser. A picture that cannot be shown (a driver without a picture, a
// template's missing image) shows as nothing, on screen and in print, not as a broken-picture
// sign.
class PrintBrowser : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  // The normal lookup runs first, and its result is passed on unless it is an image that cannot be
  // shown. Then a single transparent pixel takes its place, which counts as a loaded picture and
  // so keeps the broken-picture sign away.
  QVariant loadResource(int type, const QUrl& name) override {
    QVariant r = QTextBrowser::loadResource(type, name);
    if (type != QTextDocument::ImageResource || Shows(r)) return r;
    QImage none(1, 1, QImage::Format_ARGB32);
    none.fill(Qt::transparent);
    return none;
  }

 private:
  static bool Shows(const QVariant& r) {
    switch (r.typeId()) {
      case QMetaType::QImage: return !r.value<QImage>().isNull();
      case QMetaType::QPixmap: return !r.value<QPixmap>().isNull();
      // A picture read from a file arrives as raw bytes, so only decoding them tells whether it
      // can be shown. A lookup that found nothing has none of these types and ends in the default
      // case.
      case QMetaType::QByteArray: return !QImage::fromData(r.toByteArray()).isNull();
      default: return false;
    }
  }
};

}  // namespace

std::unique_ptr<QPrinter> PrintSeam::DefaultPrinter() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// exec blocks until the dialog is closed, so the document held by reference must live only that
// long. The dialog can ask for the pages more than once, for instance after a change of paper, and
// each request prints the whole document anew.
void PrintSeam::Preview(QTextDocument& document, QWidget* parent) {
  QPrintPreviewDialog dialog(parent);
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&document](QPrinter* printer) { document.print(printer); });
  dialog.exec();
}

// The seam is not owned: the caller keeps it alive until another one, or nullptr, is set.
void SetPrintSeam(PrintSeam* seam) { gPrinting = seam; }
PrintSeam& Printing() { return gPrinting ? *gPrinting : gRealPrinting; }

int CopyCount(const QString& text) {
  if (text.trimmed().isEmpty()) return 1;
  const double v = std::nearbyint(basic::Val(text));
  // The negated test also catches a value that is not a number. Too many copies fall back to one
  // instead of the limit: "40000" gives 1, not 32767.
  if (!(v >= 1) || v > 32767) return 1;
  return static_cast<int>(v);
}

bool AcceptCopyKey(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QChar(8) || c == QChar(13);
}

// A dialog of the main window to the window manager (transient for it), so that it opens and
// stays above it even when the manager keeps a new window from taking the focus; it keeps the
// buttons of a normal window.
PrintWindow::PrintWindow(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      owner_(owner) {
  setObjectName(QStringLiteral("frmHTMLDruck"));
  setWindowTitle(QStringLiteral("Drucken auf den Standarddrucker"));
  resize(760, 640);

  opt0 = new QRadioButton(QStringLiteral("Standard Ausdruck"), this);
  opt1 = new QRadioButton(QStringLiteral("Druckvorlage verwenden (HTML)"), this);
  // Radio buttons with the same parent exclude each other, so checking opt1 later clears this one.
  opt0->setChecked(true);
  txtHTMLVorlage = new QLineEdit(this);
  cmdUrkunde = new QToolButton(this);
  cmdUrkunde->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  cmdUrkunde->setToolTip(QStringLiteral("Urkunden Vorlage"));
  chkFenster = new QCheckBox(QStringLiteral("Fenster nicht mehr anzeigen. Sofort DRUCKEN!"), this);
  chkOnlySave = new QCheckBox(
      QStringLiteral("nur  Speichern im Vorlagen-Verzeichnis ( kein Ausdruck)"), this);
  cmdAktualisieren = new QPushButton(QStringLiteral("&Aktualisieren mit Vorschau"), this);
  cmdDruck = new QPushButton(QStringLiteral("&Drucken"), this);
  cmdDruck->setIcon(PrinterIcon());
  Label3 = new QLabel(QStringLiteral("Anzahl"), this);
  txtAnzahl = new QLineEdit(QStringLiteral("1"), this);
  txtAnzahl->setMaximumWidth(60);
  // The pattern accepts an empty box too; cmdDruck_Click turns that into "1".
  txtAnzahl->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtAnzahl));
  txtAnzahl->installEventFilter(this);
  WebBrowser = new PrintBrowser(this);
  // A click on a link must not replace the printout, because the browser's document is what gets
  // printed.
  WebBrowser->setOpenLinks(false);

  auto* options = new QGridLayout;
  options->addWidget(opt0, 0, 0);
  options->addWidget(opt1, 1, 0);
  auto* pick = new QHBoxLayout;
  pick->addWidget(txtHTMLVorlage, 1);
  pick->addWidget(cmdUrkunde);
  options->addLayout(pick, 1, 1);
  options->addWidget(chkFenster, 2, 0);
  options->addWidget(chkOnlySave, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdAktualisieren);
  buttons->addWidget(cmdDruck);
  buttons->addSpacing(20);
  buttons->addWidget(Label3);
  buttons->addWidget(txtAnzahl);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(options);
  layout->addLayout(buttons);
  layout->addWidget(WebBrowser, 1);

  connect(cmdAktualisieren, &QPushButton::clicked, this, &PrintWindow::cmdAktualisieren_Click);
  connect(cmdDruck, &QPushButton::clicked, this, &PrintWindow::cmdDruck_Click);
  connect(cmdUrkunde, &QToolButton::clicked, this, &PrintWindow::cmdUrkunde_Click);
  connect(chkOnlySave, &QCheckBox::toggled, this, &PrintWindow::chkOnlySave_Click);

  // Form_Load
  txtHTMLVorlage->setText(Live().sPrintTemplate);
  // TemplatePath reads the text box, so the stored template has to be in it before this test.
  if (FileExists(TemplatePath())) opt1->setChecked(true);
}

PrintWindow::~PrintWindow() = default;

QTextDocument* PrintWindow::document() const { return WebBrowser->document(); }

QString PrintWindow::TemplatePath() const { return txtHTMLVorlage->text().trimmed(); }

// Ignoring the event keeps Qt from closing the window itself; it is hidden instead, with its
// document and options kept for the next race.
void PrintWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
}

void PrintWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Goes through closeEvent, so Escape hides the window just as the close button does.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void PrintWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Centres the window on its owner at each showing. With an owner at x = 100 and 1000 wide, and
  // this window 760 wide, the centres are 599 and 379, so it moves to x = 220.
  if (owner_ && owner_->isVisible()) move(owner_->geometry().center() - rect().center());
}

// Returning true swallows the key before the count box sees it. Keys without text, such as the
// arrows, pass through.
bool PrintWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtAnzahl && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Escape goes on to the window, which closes.
    if (key->key() != Qt::Key_Escape && !text.isEmpty() && !AcceptCopyKey(text.at(0)))
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

void PrintWindow::ShowHtml(const QString& html, const QString& baseFolder) {
  // The closing slash matters: relative to "/a/b" the picture "x.jpg" would resolve to "/a/x.jpg",
  // relative to "/a/b/" to "/a/b/x.jpg".
  const QUrl base = QUrl::fromLocalFile(
      baseFolder.endsWith(QLatin1Char('/')) ? baseFolder : baseFolder + QLatin1Char('/'));
  WebBrowser->setSearchPaths({baseFolder});
  // Set before loading for whatever is resolved while the HTML is read, and again afterwards so
  // that the base surely stands when pictures are fetched later.
  WebBrowser->document()->setBaseUrl(base);
  WebBrowser->setHtml(html);
  WebBrowser->document()->setBaseUrl(base);
}

void PrintWindow::BuildStandard() {
  const QString html = RennenDrucken();
  const SettingsRecord& s = Live();
  // The printout is loaded before any saving, so a failed write still leaves it on screen to
  // print.
  ShowHtml(html, s.sCertificateFolder);
  if (chkOnlySave->isChecked()) {
    sPrintFile = SavedPrintoutFile(s.sCertificateFolder, QString(),
                                   DocumentNow().toString(QStringLiteral("yyyyMMddHHmm")));
    if (!cp1252::WriteFileAtomic(sPrintFile, html + QStringLiteral("\r\n"))) {
      WriteLogFile(QStringLiteral("RennenDrucken"), err::kDeviceIO, false);
      PrintoutNotWritten(sPrintFile);
    }
  }
}

void PrintWindow::BuildTemplate(const QString& path) {
  const TemplatePrintout out = HTML_RennenDrucken(path, chkOnlySave->isChecked());
  // Without a file to show, the browser and sPrintFile stay as they were.
  if (out.sShowFile.isEmpty()) return;
  ShowHtml(out.sText, TemplateFolderOf(path));
  sPrintFile = out.sSavedFile.isEmpty() ? out.sShowFile : out.sSavedFile;
}

void PrintWindow::Build() {
  // A missing template falls back to the standard printout without a message, so a finished race
  // still gets one; cmdAktualisieren_Click reports it instead.
  if (opt0->isChecked() || !FileExists(TemplatePath()))
    BuildStandard();
  else
    BuildTemplate(TemplatePath());
}

void PrintWindow::RacePrintOut() {
  hide();
  Build();
  hide();
  if (chkFenster->isChecked()) {
    // When only saving, Build has already written the file and nothing is left to do. The test
    // also keeps this method and cmdDruck_Click, which calls back here in that mode, from calling
    // each other endlessly.
    if (!chkOnlySave->isChecked()) cmdDruck_Click();
  } else {
    show();
    raise();
    activateWindow();
  }
}

void PrintWindow::cmdAktualisieren_Click() {
  const QuestionOwner owner(this);
  if (opt0->isChecked()) {
    BuildStandard();
  } else if (FileExists(TemplatePath())) {
    BuildTemplate(TemplatePath());
  } else {
    MsgBox(QStringLiteral("HTML Vorlage nicht vorhanden!"), vb::Critical);
  }
  Printing().Preview(*document(), this);
}

void PrintWindow::cmdDruck_Click() {
  const QuestionOwner owner(this);
  if (txtAnzahl->text().isEmpty()) txtAnzahl->setText(QStringLiteral("1"));
  const int copies = CopyCount(txtAnzahl->text());
  if (!chkOnlySave->isChecked()) {
    for (int i = 0; i < copies; ++i) {
      // Each copy gets its own printer object and thus its own print job. The printer is looked up
      // anew each time, so the message can also come after some copies have gone out.
      std::unique_ptr<QPrinter> printer = Printing().DefaultPrinter();
      if (!printer) {
        // Nothing printed: say so and keep the printout on screen.
        MsgBox(QStringLiteral("Kein Drucker vorhanden!"), vb::Exclamation);
        show();
        raise();
        return;
      }
      document()->print(printer.get());
    }
  } else {
    // Builds and saves the printout again with the current options. It may show the window, which
    // the hide below takes away again.
    RacePrintOut();
  }
  hide();
}

void PrintWindow::cmdUrkunde_Click() {
  const QString sTemplate = AskCertificateTemplate();
  // An empty answer changes nothing: template, setting and preview stay as they are.
  if (sTemplate.isEmpty()) return;
  txtHTMLVorlage->setText(sTemplate);
  Live().sPrintTemplate = sTemplate;
  // The path and this choice must be set before the update below, which reads both to decide what
  // to build.
  opt1->setChecked(true);
  cmdAktualisieren_Click();
}

void PrintWindow::chkOnlySave_Click() {
  // With saving only, nothing goes to the printer, so the button is labelled for closing and loses
  // its printer icon.
  if (chkOnlySave->isChecked()) {
    cmdDruck->setText(QStringLiteral("&schließen"));
    cmdDruck->setIcon(QIcon());
  } else {
    cmdDruck->setText(QStringLiteral("&Drucken"));
    cmdDruck->setIcon(PrinterIcon());
  }
}
