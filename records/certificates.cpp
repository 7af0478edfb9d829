/*
 * Turns a competition class into HTML certificates. A click on the panel asks for a template,
 * fetches the class from the source and starts the run, which reads the template once, makes a
 * fresh folder with the pictures and then fills and writes one file per placed participant. The
 * placeholder list is built anew for each of them, with the lap table and the name of the copied
 * register picture. Progress goes back to the panel through a callback that borrows its title.
 */
#include "records/certificates.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>

#include "core/basic.h"
#include "core/clock.h"
#include "core/errorlog.h"
#include "core/fileutil.h"
#include "core/lanelimit.h"
#include "core/lapround.h"
#include "core/msgbox2.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "records/racelog.h"
#include "records/registercells.h"
#include "records/templates.h"
#include "ui/namefit.h"
#include "ui/questionowner.h"

namespace {

// Ends in a space because the template path is appended directly in the log lines.
const QString kProcName = QStringLiteral("HTML_UrKunde_Erstellen ");

// Collects participant i's laps by searching every lane of the finished heats, since a driver may
// sit on another lane in each heat. Heat and lap numbers are the list indexes, so a skipped entry
// leaves a gap: with times 0 and 8.5 for laps 1 and 2, only a row for lap 2 appears.
QString LapTable(const CertificateClass& c, int i) {
  const int lanes = LaneCount();
  QString rows;
  for (size_t h = 1; h < c.aHeats.size(); ++h) {
    const CertificateHeat& heat = c.aHeats[h];
    if (heat.iStatus != -1) continue;
    for (int k = 1; k <= lanes; ++k) {
      const CertificateHeatLane& slot = heat.aLanes[k];
      if (slot.iDriver != i) continue;
      for (size_t j = 1; j < slot.aLapTimes.size(); ++j) {
        const double t = slot.aLapTimes[j];
        // Written as a negated test so that a NaN is dropped as well as zero and negative times.
        if (!(t > 0)) continue;
        rows += QStringLiteral("<TR><TD>%1</TD><TD>%2</TD><TD>%3 sec.</TD></TR>")
                    .arg(h)
                    .arg(j)
                    .arg(LapText(t, Live().sTimeFormat));
      }
    }
  }
  return QStringLiteral("<TABLE BORDER><TR><TD>Rennen</TD><TD>Runde</TD><TD>Zeit</TD></TR>") +
         rows + QStringLiteral("</tbody></TABLE>");
}

// The picture's file name under the run's "images" folder, the file copied there when found.
QString CopyDriverPicture(long row, const QString& imagesFolder) {
  DriverRegisterCells& reg = RegisterCells();
  const QString cell = reg.GetCellText(row, Live().iDriverImageColumn);
  const QString found = cell.isEmpty() ? QString() : reg.DriverPicFilenameCheck(cell);
  if (found.isEmpty()) {
    // Without a picture file the certificate still gets the bare name from the cell, cut after the
    // last separator of either kind: "pics\anna.jpg" gives "anna.jpg". With no separator both
    // searches return -1, and the cut at 0 keeps the whole cell.
    const qsizetype cut =
        std::max(cell.lastIndexOf(QLatin1Char('/')), cell.lastIndexOf(QLatin1Char('\\')));
    return cell.mid(cut + 1);
  }
  const QString name = QFileInfo(found).fileName();
  const QString to = imagesFolder + name;
  // Source and target may be the same file, and removing the target would then destroy the picture
  // itself. Otherwise the old target has to go first, because QFile::copy does not overwrite.
  if (QFileInfo(to).canonicalFilePath() != QFileInfo(found).canonicalFilePath()) {
    QFile::remove(to);
    QFile::copy(found, to);
  }
  return name;
}

}  // namespace

// Needs a valid participant index i, as the list is not checked. Title, name and picture are
// escaped because they are free text, while the lap table goes in as ready markup. A driver
// without a best lap gets an empty text there.
std::vector<std::pair<QString, QString>> CertificatePlaceholders(const CertificateClass& c, int i,
                                                                 const QString& sPicture) {
  const CertificateDriver& d = c.aDrivers[i];
  // Element 0 is unused, so the size is one more than the number of participants; an entirely
  // empty list gives -1, which is raised to 0 where it is printed.
  const int count = static_cast<int>(c.aDrivers.size()) - 1;
  return {
      {QStringLiteral("Race_Titel"), HtmlEscape(c.sTitle)},
      {QStringLiteral("Driver_Name"), HtmlEscape(d.sDriverName)},
      {QStringLiteral("Driver_Place"), QString::number(d.iPlace)},
      {QStringLiteral("Total_Time"), TotalMinSec(d.dTotalTime)},
      {QStringLiteral("Driver_Points"), QString::number(d.iPoints)},
      {QStringLiteral("Best_Round"),
       IsNoLap(d.dBestLap) ? QString() : LapText(d.dBestLap, Live().sTimeFormat)},
      {QStringLiteral("Number_Of_Drivers"), QString::number(std::max(0, count))},
      {QStringLiteral("Round_Times"), LapTable(c, i)},
      {QStringLiteral("Driver_Picture"), HtmlEscape(sPicture)},
  };
}

// Only finds a free name and creates nothing. The given folder must end in a separator, since the
// stamp is appended directly; a second run within the same second gets "_2" after the stamp.
QString NewRunFolder(const QString& sTemplateFolder, const QDateTime& now) {
  const QString base = sTemplateFolder + now.toString(QStringLiteral("yyyyMMddHHmmss"));
  QString folder = base;
  for (int n = 2; QFileInfo::exists(folder); ++n)
    folder = base + QStringLiteral("_") + QString::number(n);
  return folder + QLatin1Char('/');
}

CertificateRun HTML_UrKunde_Erstellen(const QString& sHTMLVorlage, const CertificateClass& c,
                                      bool bOpen,
                                      const std::function<void(const QString&)>& progress) {
  CertificateRun run;
  const QString templateFolder = TemplateFolderOf(sHTMLVorlage);
  if (templateFolder.isEmpty()) {
    WriteLogFile(kProcName + sHTMLVorlage, err::kBadFileName, true);
    return run;
  }
  TemplateEncoding encoding = TemplateEncoding::Cp1252;
  bool read = false;
  // Read before any folder is made, so an unreadable template leaves no empty run folder behind.
  // The encoding found here is used again when the certificates are written.
  const QString text = HTMLVorlageLesen(sHTMLVorlage, &encoding, &read);
  if (!read) return run;  // the reader has reported it

  run.sRunFolder = NewRunFolder(TemplateOutputFolder(templateFolder), DocumentNow());
  const QString images = run.sRunFolder + QStringLiteral("images/");
  CopyFolderFiles(templateFolder + QStringLiteral("images/"), images, QString());
  // The register pictures and the certificates below need this folder, whether or not the template
  // had pictures to copy.
  CreateFolderPath(images);

  const int count = static_cast<int>(c.aDrivers.size()) - 1;
  bool openFailed = false;
  for (int i = 1; i <= count; ++i) {
    const CertificateDriver& d = c.aDrivers[i];
    if (d.iPlace < 1) continue;
    // The whole run is one call, so the window gets to handle its events only here, between
    // participants.
    QCoreApplication::processEvents();
    if (progress) progress(QStringLiteral("%1 (%2/%3)").arg(d.sDriverName).arg(i).arg(count));
    QString picture;
    if (d.lDriverIdNum >= 1)
      picture = QStringLiteral("images/") + CopyDriverPicture(d.lDriverIdNum, images);
    // The list index in front keeps two participants of the same name apart: the third one, Anna,
    // goes to "3Anna.html". It is not the place reached.
    const QString file = run.sRunFolder + QString::number(i) + SafeFileNamePart(d.sDriverName) +
                         QStringLiteral(".html");
    // A failed write ends the run at once, without the closing question; the files written so far
    // stay and are returned in the list.
    if (!WriteTemplateOutput(file, FillPlaceholders(text, CertificatePlaceholders(c, i, picture)),
                             encoding)) {
      WriteLogFile(kProcName + sHTMLVorlage, err::kDeviceIO, true);
      return run;
    }
    run.files << file;
    // One failure means no viewer: the next ones would fail the same way.
    if (bOpen && !openFailed) openFailed = !ShellOpen(file);
  }

  if (!run.files.isEmpty() && progress) progress(QString());
  if (openFailed)
    MsgBox2(QStringLiteral("Die Urkunden können nicht geöffnet werden: es ist kein Programm für "
                           "HTML-Dateien eingerichtet."),
            48, QString());
  if (!run.files.isEmpty() && FolderHasFiles(run.sRunFolder)) {
    const int answer = MsgBox2(QStringLiteral("Urkunden erstellt im Verzeichnis : ") +
                                   QDir::toNativeSeparators(run.sRunFolder) +
                                   QStringLiteral("\r\nVerzeichnis öffnen?"),
                               36, QString());
    if (answer == mb2::kYes && !ShellOpen(run.sRunFolder)) {
      // No program to show folders with: say where the certificates are.
      MsgBox2(
          QStringLiteral("Das Verzeichnis kann nicht geöffnet werden: es ist kein "
                         "Dateimanager eingerichtet.\r\nDie Urkunden liegen im Verzeichnis :\r\n") +
              QDir::toNativeSeparators(run.sRunFolder),
          48, QString());
    }
  }
  return run;
}

// The source is borrowed and has to outlive the panel; a null one is accepted and makes the click
// do nothing after the dialog. Button and check box belong to the panel as its Qt children.
CertificatePanel::CertificatePanel(CertificateSource* source, QWidget* parent)
    : QGroupBox(parent), source_(source) {
  setObjectName(QStringLiteral("fraUrkunden"));
  cmdUrkunde = new QPushButton(QStringLiteral("&Urkunden erstellen"), this);
  cmdUrkunde->setObjectName(QStringLiteral("cmdUrkunde"));
  chkUrkunden = new QCheckBox(QStringLiteral("Urkunden öffnen"), this);
  chkUrkunden->setObjectName(QStringLiteral("chkUrkunden"));
  chkUrkunden->setChecked(true);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(cmdUrkunde);
  layout->addWidget(chkUrkunden);
  connect(cmdUrkunde, &QPushButton::clicked, this, &CertificatePanel::cmdUrkunde_Click);
}

QString AskCertificateTemplate() {
  PromptRequest request;
  request.kind = PromptKind::OpenFile;
  request.title = QStringLiteral("Urkunden Vorlage");
  request.filter = QStringLiteral("HTM Vorlage (*.htm)");
  request.folder = Live().sCertificateFolder;
  request.defaultText = QStringLiteral("*.htm");
  const PromptAnswer answer = AskPrompt(request);
  // The pattern offered as default text is no file, so confirming it unchanged counts as
  // cancelling.
  if (!answer.accepted || answer.text == QStringLiteral("*.htm")) return {};
  return answer.text;
}

void CertificatePanel::cmdUrkunde_Click() {
  const QuestionOwner owner(window());
  const QString sTemplate = AskCertificateTemplate();
  if (sTemplate.isEmpty() || !source_) return;
  // Taken before the run, because the progress texts overwrite the title.
  const QString caption = title();
  // The class is a copy returned by value and lives until the call ends, so events handled during
  // the run do not change the data being printed.
  HTML_UrKunde_Erstellen(sTemplate, source_->CurrentClass(), chkUrkunden->isChecked(),
                         [this, caption](const QString& text) {
                           // The progress names the driver as typed: an "&" is no key's mark.
                           setTitle(text.isEmpty() ? caption : Verbatim(text));
                         });
  // A run broken off by a failed write never sends the empty progress text, so the caption is put
  // back here as well.
  setTitle(caption);
}
