/*
 * Runs a modal window that takes a still from the shared camera or loads an image file, saves it
 * as a JPEG under a driver's name and enters the path in the driver register. Snapshot and file
 * search both end in picture_, the image that save() writes. save() builds the path with
 * StudioPictureFile(), commits the file and only then lets StoreDriverPicturePath() change the
 * row. The window in gStudio is hidden, not destroyed, when it closes, so StudioService can still
 * read its results after the dialog's loop has ended.
 */
#include "registers/photostudio.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <memory>

#include "core/basic.h"
#include "core/fileutil.h"
#include "core/paths.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/twips.h"
#include "registers/lookups.h"
#include "registers/studiocamera.h"
#include "ui/fitting.h"
#include "ui/gridhelpers.h"
#include "ui/painting.h"

namespace {

// Sole owner of the window, which has no parent widget. It has to be released through
// UnloadCamCapture() while the QApplication still exists, because a QWidget must not outlive it.
std::unique_ptr<FrmCamCapture> gStudio;
// Borrowed and not deleted here: whoever sets it keeps it alive, or sets null first. Null means no
// camera, and the methods test for it.
StudioCamera* gCamera = nullptr;

const QString kPictureFilter =
    QStringLiteral("Bilddateien (*.jpg *.gif *.bmp *.wmf *.tif);;Alle (*)");
constexpr long kInvalidPicture = 481;
constexpr int kMaxNameLength = 100;

QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
               TwipsToPixels(height));
}

// The result ends in a slash because names are appended to it directly. With the setting "/pics"
// this gives "/pics/", StudioPictureFile() makes "/pics/Max.jpg" for the name "Max", and
// StoredPicturePath() takes the folder off again, which leaves "/Max.jpg" with the default mark
// "/".
QString DriverFolder() {
  QString f = Live().sDriverImageFolder;
  if (f.isEmpty()) f = Live().sDataFolder + QStringLiteral("/DriverImages/");
  if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
  return f;
}

QLabel* WhiteLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  return l;
}

}  // namespace

void SetStudioCamera(StudioCamera* camera) { gCamera = camera; }
StudioCamera* CurrentStudioCamera() { return gCamera; }

QString StudioPictureFile(const QString& sFolder, const QString& sName) {
  QString name = sName;
  // Cut once, before the cleaning: "Max.JPG" becomes "Max" and ends as "Max.jpg", while
  // "Max.jpg.jpg" keeps its inner ".jpg".
  if (name.right(4).compare(QLatin1String(".JPG"), Qt::CaseInsensitive) == 0) name.chop(4);
  // The name comes from typed text: it must not reach another folder or hide the file.
  QString clean;
  // Separators go first and leading dots after them, so "../Max" turns into "..Max" and then into
  // "Max".
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
        c.unicode() == 0x7f || c.category() == QChar::Other_Control)
      continue;
    clean += c;
  }
  while (clean.startsWith(QLatin1Char('.'))) clean.remove(0, 1);
  // Cut after the cleaning, so dropped characters do not count towards the limit; the ".jpg" comes
  // on top of it.
  clean = clean.left(kMaxNameLength);
  QString folder = sFolder;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  const QString file =
      folder + (clean.isEmpty() ? QStringLiteral("Driver.jpg") : clean + QStringLiteral(".jpg"));

  // Where the write would really land: a link in the folder may lead out of it.
  const QString realFolder = QDir(folder).exists() ? QDir(folder).canonicalPath()
                                                   : QDir::cleanPath(QDir(folder).absolutePath());
  const QFileInfo fi(file);
  QString real;
  // exists() follows links and is false for a link whose target is missing, so isSymLink() is
  // asked as well. canonicalFilePath() is empty for such a link, and the test below then refuses
  // it.
  if (fi.isSymLink() || fi.exists())
    real = fi.canonicalFilePath();
  else
    real = realFolder + QLatin1Char('/') + fi.fileName();
  // For an existing folder both sides have their links resolved. A picture folder that is itself
  // reached through a link still passes, while a "Max.jpg" that links to a file elsewhere has
  // another parent folder and gives the empty result.
  if (real.isEmpty() || QFileInfo(real).absolutePath() != realFolder) return QString();
  return file;
}

bool StoreDriverPicturePath(const QString& sName, const QString& sFile, long lId) {
  RegisterTable& t = DriverTable();
  const long col = Live().iDriverImageColumn;
  // Column 0 holds the ID and cannot be the picture column. GetColumnCount() is the highest column
  // number, so a column equal to it is still valid.
  if (sName.isEmpty() || col < 1 || col > t.GetColumnCount()) return false;
  for (long r = 1; r <= t.GetRowCount(); ++r) {
    if (t.GetCellText(r, 2) != sName) continue;
    if (lId != 0) {
      // Drivers may share a name, so with an ID the search goes on past rows that have the right
      // name and another ID. An ID cell that is not a number matches none.
      const std::optional<double> id = basic::CDbl(t.GetCellText(r, 0));
      if (!id || *id != static_cast<double>(lId)) continue;
      t.SetCellText(r, col, t.StoredPicturePath(sFile));
    } else {
      t.SetCellText(r, col, sFile);
    }
    t.SetDataChanged(true);
    return true;
  }
  return false;
}

FrmCamCapture::FrmCamCapture(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmCamCapture"));
  setWindowTitle(QStringLiteral("Presse Studio"));
  UseDesignFont(this);
  setModal(true);
  setFixedSize(TwipsToPixels(11295), TwipsToPixels(6195));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);

  vcxCapture = new QLabel(this);
  vcxCapture->setGeometry(TwipsRect(240, 240, 4785, 3645));
  vcxCapture->setStyleSheet(QStringLiteral("background: #202020;"));
  vcxCapture->setScaledContents(true);
  Label2 = WhiteLabel(QStringLiteral("Videoquelle"), this);
  Label2->setGeometry(TwipsRect(240, 3960, 4785, 240));
  cams = new QComboBox(this);
  cams->setGeometry(TwipsRect(240, 4200, 4785, 315));
  cmdRefesh = new QPushButton(QStringLiteral("Videoquelle aktualisieren ..."), this);
  cmdRefesh->setGeometry(TwipsRect(240, 4620, 3045, 420));
  cmdConfig = new QPushButton(QStringLiteral("Format ..."), this);
  cmdConfig->setGeometry(TwipsRect(3360, 4620, 1665, 420));
  Command1[0] = new QPushButton(QStringLiteral("Foto ->"), this);
  Command1[0]->setGeometry(TwipsRect(5100, 1700, 1065, 500));
  PicCapture = new QLabel(this);
  PicCapture->setGeometry(TwipsRect(6270, 240, 4785, 3645));
  PicCapture->setStyleSheet(QStringLiteral("background: #202020;"));
  PicCapture->setScaledContents(true);
  Command1[3] = new QPushButton(QStringLiteral("Bild suchen"), this);
  Command1[3]->setGeometry(TwipsRect(6270, 3960, 1500, 420));
  Label1 = WhiteLabel(QStringLiteral("Fahrername:"), this);
  Label1->setGeometry(TwipsRect(6270, 4500, 1300, 315));
  CmbFahrerName = new QComboBox(this);
  CmbFahrerName->setEditable(true);
  // Without this, Enter would add the typed text to the list as an entry that carries no driver
  // ID.
  CmbFahrerName->setInsertPolicy(QComboBox::NoInsert);
  CmbFahrerName->setEditText(QStringLiteral("Bildname"));
  CmbFahrerName->setGeometry(TwipsRect(7590, 4500, 3465, 315));
  // The box completes from the list itself; Qt's own completion would let any text through.
  CmbFahrerName->setCompleter(nullptr);
  // The combo holds the focus and hands keys to its line edit directly, past any filter there.
  CmbFahrerName->installEventFilter(this);
  CmbFahrerName->lineEdit()->installEventFilter(this);
  Command1[1] = new QPushButton(QStringLiteral("s&peichern"), this);
  Command1[1]->setGeometry(TwipsRect(6270, 4950, 2340, 420));
  Command1[2] = new QPushButton(QStringLiteral("&schliessen"), this);
  Command1[2]->setGeometry(TwipsRect(8715, 4950, 2340, 420));
  lblStatus = new QLabel(this);
  lblStatus->setTextFormat(Qt::PlainText);  // names the driver, as typed
  lblStatus->setGeometry(TwipsRect(240, 5460, 10815, 600));
  lblStatus->setWordWrap(true);
  QFont bold = lblStatus->font();
  bold.setPointSize(12);
  bold.setBold(true);
  lblStatus->setFont(bold);
  lblStatus->setStyleSheet(QStringLiteral("color: white; background: black;"));

  for (int i = 0; i < 4; ++i)
    connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
  connect(cmdRefesh, &QPushButton::clicked, this, &FrmCamCapture::cmdRefesh_Click);
  connect(cmdConfig, &QPushButton::clicked, this, &FrmCamCapture::cmdConfig_Click);
  connect(cams, qOverload<int>(&QComboBox::activated), this, [this] { cams_Click(); });
  // The timer stays off until showEvent() and is stopped again by hideEvent(), so a hidden window
  // fetches no frames.
  previewTimer_.setOnTimer([this] { refreshPreview(); });
  previewTimer_.setEnabled(false);
  previewTimer_.setInterval(100);

  // No default button: Enter in the name box must not press one (it would list the devices
  // anew and drop the chosen one).
  for (QPushButton* b : findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  GrowTextControlsToTheirLine(this);
  // The window's load.
  InitCam();
  sDriverPicFileNamePS.clear();
  RoundFormCorners(this, 100);
  FillDriverNameList();
}

FrmCamCapture::~FrmCamCapture() = default;

void FrmCamCapture::InitCam() {
  const QStringList names = gCamera ? gCamera->DeviceNames() : QStringList();
  if (names.isEmpty())
    MsgBox(QStringLiteral("Keine Videoquelle vorhanden!\r\nBitte Webcam installieren."),
           vb::Information);
  cams->clear();
  cams->addItems(names);
  if (names.isEmpty()) return;
  // setCurrentIndex() does not emit activated(), so cams_Click() is not reached from here and the
  // connection has to be made explicitly.
  cams->setCurrentIndex(0);
  connectcam();
}

void FrmCamCapture::connectcam() {
  // The position in the list serves as the device number, so the entries must keep the order in
  // which DeviceNames() gave them. At -1 nothing is chosen and the present connection stays.
  if (!gCamera || cams->currentIndex() < 0) return;
  // The device camera mode may already use: connected once, shared.
  if (gCamera->ConnectedDevice() != cams->currentIndex())
    gCamera->ConnectDevice(cams->currentIndex());
}

void FrmCamCapture::cams_Click() {
  if (!gCamera || cams->currentIndex() < 0) return;
  if (cams->currentIndex() != gCamera->ConnectedDevice()) connectcam();
}

void FrmCamCapture::cmdRefesh_Click() {
  cams->clear();
  if (gCamera) cams->addItems(gCamera->DeviceNames());
  // Filling an empty combo box selects its first entry. That is taken back here, since this entry
  // need not be the connected device; the connection itself is left alone until the user picks
  // one.
  cams->setCurrentIndex(-1);
}

void FrmCamCapture::cmdConfig_Click() {
  if (gCamera) gCamera->ShowFormatDialog(this);
}

void FrmCamCapture::FillDriverNameList() {
  CmbFahrerName->clear();
  CmbFahrerName->setEditText(QString());
  const RegisterTable& t = DriverTable();
  for (long r = 1; r <= t.GetRowCount(); ++r) {
    const QString name = t.GetCellText(r, 2);
    if (name.isEmpty()) continue;
    const std::optional<double> id = basic::CDbl(t.GetCellText(r, 0));
    // A blank or unreadable ID becomes 0, which StoreDriverPicturePath() treats as a search by
    // name alone.
    const long idValue = id ? static_cast<long>(basic::RoundHalfEven(*id)) : 0;
    // Each entry carries its driver's ID, whatever that ID is.
    CmbFahrerName->addItem(name, QVariant::fromValue<qlonglong>(idValue));
  }
  // The first addItem() made its entry the current one; without this the box would open with the
  // first driver already chosen.
  CmbFahrerName->setCurrentIndex(-1);
  CmbFahrerName->setEditText(QString());
}

void FrmCamCapture::Command1_Click(int index) {
  switch (index) {
    case 0: snapshot(); break;
    case 1: save(); break;
    // Hiding a dialog ends its exec(), while the object and its results stay for the caller to
    // read.
    case 2: hide(); break;
    case 3: searchPicture(); break;
    default: break;
  }
}

void FrmCamCapture::snapshot() {
  if (!gCamera || gCamera->ConnectedDevice() < 0) return;
  const QImage frame = gCamera->NewestFrame();
  if (frame.isNull()) return;
  // Kept at the size the camera delivered, unlike a picture from a file, which searchPicture()
  // scales to the picture box.
  picture_ = frame;
  showPicture();
}

void FrmCamCapture::showPicture() {
  PicCapture->setPixmap(picture_.isNull() ? QPixmap() : QPixmap::fromImage(picture_));
}

void FrmCamCapture::searchPicture() {
  PromptRequest r;
  r.kind = PromptKind::OpenFile;
  r.filter = kPictureFilter;
  r.title = QStringLiteral("Bild suchen");
  const PromptAnswer a = AskPrompt(r);
  if (!a.accepted || a.text.isEmpty()) return;
  QImageReader reader(a.text);
  // An image whose file ending does not fit its content still loads, as long as Qt can read the
  // format.
  reader.setDecideFormatFromContent(true);
  const QImage img = reader.read();
  if (img.isNull()) {
    MsgBox(QStringLiteral("Bildauswahl nicht möglich !\r\nFehler: %1 : Ungültiges Bild")
               .arg(kInvalidPicture),
           vb::Critical);
    // The earlier picture goes as well, otherwise save() would still write it after a failed
    // choice.
    picture_ = QImage();
    showPicture();
    return;
  }
  // The picture stretched over the picture box is the image that is saved.
  picture_ = img.scaled(PicCapture->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  showPicture();
  // Without a slash lastIndexOf() gives -1, and mid(0) keeps the whole text. For "/x/Max.M.jpg"
  // the bare name is "Max.M.jpg" and the name box receives "Max.M", cut at the last dot.
  const QString bare = a.text.mid(a.text.lastIndexOf(QLatin1Char('/')) + 1);
  sDriverPicFileNamePS = bare;
  const int dot = bare.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) CmbFahrerName->setEditText(bare.left(dot));
}

void FrmCamCapture::save() {
  const QString folder = DriverFolder();
  CreateFolderPath(folder);

  QString name = CmbFahrerName->currentText();
  long id = 0;
  const int sel = CmbFahrerName->currentIndex();
  // An editable combo box keeps its current index while other text is typed, so the entry counts
  // only if its text still equals the name. The chosen entry goes before findText() because of
  // equal names: with two drivers "Max", IDs 3 and 8, choosing the second gives 8, where
  // findText() would give 3.
  if (sel >= 0 && !CmbFahrerName->itemText(sel).isEmpty() && CmbFahrerName->itemText(sel) == name) {
    id = static_cast<long>(CmbFahrerName->itemData(sel).toLongLong());
  } else {
    const int found = CmbFahrerName->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) id = static_cast<long>(CmbFahrerName->itemData(found).toLongLong());
  }

  const QString file = StudioPictureFile(folder, name);
  if (file.isEmpty()) {
    MsgBox(QStringLiteral("Dieser Bildname führt aus dem Ordner der Fahrerbilder hinaus.\r\n"
                          "Das Bild wird nicht gespeichert."),
           vb::Exclamation);
    return;
  }
  // Set before the question and the write, so the service hands out this path also when the user
  // keeps the existing file.
  sDriverPicFileNamePS = file;

  if (FileExists(file)) {
    const QString q = QStringLiteral("Datei : ") + file +
                      QStringLiteral(" schon vorhanden!\r\nSoll Datei ersetzt werden?");
    // Return keeps the picture that is there.
    if (MsgBox(q, vb::YesNo | vb::Question | vb::DefaultButton2) != vb::Yes) {
      // The register takes the picture that is there.
      bNewPicture = true;
      return;
    }
  }

  bool ok = false;
  if (!picture_.isNull() && MaySave(file)) {
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
    // leaves an existing picture as it was.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
      QImageWriter writer(&out, "jpg");
      writer.setQuality(100);
      // commit() passes over a failure of its last flush (a full disk); flush first.
      ok = writer.write(picture_) && out.flush() && out.commit();
      if (!ok) out.cancelWriting();
    }
  }
  if (!ok) {
    lblStatus->setText(QStringLiteral("Fehler beim Speichern!") + file);
    return;
  }
  bNewPicture = true;
  // Reached only after the commit, so the row is not pointed at a picture that failed to write. If
  // no row fits, the file stays saved and the status leaves out the driver.
  if (StoreDriverPicturePath(name, file, id))
    lblStatus->setText(QStringLiteral("Bild für Fahrer : ") + name +
                       QStringLiteral(" gespeichert!") + file);
  else
    lblStatus->setText(QStringLiteral("Bild gespeichert!") + file);
}

void FrmCamCapture::refreshPreview() {
  if (!gCamera) return;
  const QImage frame = gCamera->NewestFrame();
  // A null frame leaves the last image standing.
  if (!frame.isNull()) vcxCapture->setPixmap(QPixmap::fromImage(frame));
}

void FrmCamCapture::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  bNewPicture = false;
  // The constructor has filled the list for the first showing. Later showings of the same object
  // read the register again, because its drivers may have changed in between.
  if (loaded_) FillDriverNameList();
  loaded_ = true;
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->geometry().center() - rect().center());
  RoundFormCorners(this, 100);
  raise();
  previewTimer_.setEnabled(true);
}

void FrmCamCapture::hideEvent(QHideEvent* event) {
  previewTimer_.setEnabled(false);
  QDialog::hideEvent(event);
}

bool FrmCamCapture::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == CmbFahrerName || watched == CmbFahrerName->lineEdit()) &&
      event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return false;
    if (key->key() == Qt::Key_Backspace) {
      ComboAutoComplete(CmbFahrerName, 8);
      // Returning true keeps the key from the box, which would otherwise act on it a second time.
      return true;
    }
    const QString text = key->text();
    // Keys without text, such as the arrows, and control characters, such as Tab, fall through to
    // the normal handling.
    if (!text.isEmpty() && text[0].isPrint()) {
      ComboAutoComplete(CmbFahrerName, text[0].unicode());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

FrmCamCapture& frmCamCapture() {
  if (!gStudio) gStudio = std::make_unique<FrmCamCapture>();
  return *gStudio;
}

// Null until frmCamCapture() has built the window and again after UnloadCamCapture(); asking does
// not create it.
FrmCamCapture* ExistingCamCapture() { return gStudio.get(); }

void UnloadCamCapture() { gStudio.reset(); }

namespace {
// Holds no state of its own. Only ShowModal() creates the window; the two queries answer with an
// empty name and false while there is none.
class StudioService final : public PhotoStudioHook {
 public:
  void ShowModal() override { frmCamCapture().exec(); }
  QString sDriverPicFileNamePS() const override {
    return gStudio ? gStudio->sDriverPicFileNamePS : QString();
  }
  bool NewPictureThisShowing() const override { return gStudio && gStudio->bNewPicture; }
};
}  // namespace

PhotoStudioHook& PhotoStudioService() {
  static StudioService service;
  return service;
}
