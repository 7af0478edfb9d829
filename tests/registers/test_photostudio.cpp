/*
 * Drives the photo studio window with a fake camera and prompts answered in advance. Button 0
 * freezes the newest frame, button 3 loads a picture file instead, button 1 saves the picture as a
 * JPEG in the driver picture folder and enters it in the register, and button 2 closes the window.
 * Window, camera and driver table are shared by the whole program, so the camera is set and the
 * table loaded before the first studio() call. Register rows count from 1 in file order and differ
 * from the IDs: row 4 has ID 7 and row 5 has ID 9.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

#include "registerfixture.h"
#include "registers/photostudio.h"
#include "registers/studiocamera.h"

namespace {

// Replaces the camera device. It records each connection in call order, so a test can tell a
// device that is shared from one that is opened again.
class FakeCamera : public StudioCamera {
 public:
  QStringList DeviceNames() override { return names; }
  int ConnectedDevice() override { return connected; }
  void ConnectDevice(int index) override {
    connected = index;
    connects << index;
  }
  void ShowFormatDialog(QWidget*) override { ++formatDialogs; }
  // Returns whatever the test has put into frame; changing that member between two clicks plays
  // the part of a later frame.
  QImage NewestFrame() override { return frame; }
  QStringList names{"Webcam A", "Webcam B"};
  // -1 means that no device is connected, the state in which most tests open the window.
  int connected = -1;
  QList<int> connects;
  int formatDialogs = 0;
  QImage frame;
};

// Each pixel depends on its place, for example (3, 2) gets red 3, green 2 and blue 6. Equal sizes
// give equal pictures, which lets a test compare encoded bytes.
QImage Frame(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
  return img;
}

class PhotoStudioTest : public RegisterTest {
 protected:
  void SetUp() override {
    RegisterTest::SetUp();
    camera.frame = Frame(320, 240);
    // The window connects a device while it is built, so the camera has to be in place before the
    // first studio() call.
    SetStudioCamera(&camera);
    // The rows cover the awkward names: two drivers called Hans with the IDs 1 and 7, one name
    // contained in another, and an empty name in row 3.
    put(data("driver.dat"),
        "ID\tGruppe\tName\tBild\tInfo\r\n"
        "1\tPrivat\tHans\t\t\r\n"
        "2\tPrivat\tHans Maier\t\t\r\n"
        "3\tPrivat\t\t\t\r\n"
        "7\tVerein\tHans\t\t\r\n"
        "9\tVerein\tAnna\t\t\r\n");
    DriverTable().DataOpen();
    folder = Live().sDriverImageFolder;
  }
  void TearDown() override {
    // The window is unloaded while the camera is still set. The pointer is cleared next, because
    // the camera is a member that ends with this fixture.
    UnloadCamCapture();
    SetStudioCamera(nullptr);
    RegisterTest::TearDown();
  }
  FrmCamCapture& studio() { return frmCamCapture(); }
  // findText returns the first entry with this text, so "Hans" always means ID 1 here; the second
  // Hans needs the overload with an ID.
  void choose(FrmCamCapture& s, const QString& text) {
    const int i = s.CmbFahrerName->findText(text);
    ASSERT_GE(i, 0);
    s.CmbFahrerName->setCurrentIndex(i);
  }
  void choose(FrmCamCapture& s, const QString& text, long id) {
    for (int i = 0; i < s.CmbFahrerName->count(); ++i)
      if (s.CmbFahrerName->itemText(i) == text && s.CmbFahrerName->itemData(i).toLongLong() == id) {
        s.CmbFahrerName->setCurrentIndex(i);
        return;
      }
    FAIL() << "no entry";
  }
  FakeCamera camera;
  QString folder;
};

TEST_F(PhotoStudioTest, SavePathsStayInsideThePictureFolder) {
  struct Case {
    QString name;
    QString file;
  };
  // One ".jpg" ending in any letter case is dropped and a new one added, so "Hans.Jpg.jpg" loses
  // only the last. Slashes, backslashes and control characters fall out, then leading dots:
  // "../../etc/passwd" becomes "....etcpasswd" and then "etcpasswd". A name with nothing left
  // becomes "Driver", and 150 characters are cut to 100.
  const Case cases[] = {
      {"Hans", "Hans.jpg"},
      {"Hans.JPG", "Hans.jpg"},
      {"Hans.jpg", "Hans.jpg"},
      {"Hans.Jpg.jpg", "Hans.Jpg.jpg"},
      {"", "Driver.jpg"},
      {".JPG", "Driver.jpg"},
      {"../x", "x.jpg"},
      {"a/b", "ab.jpg"},
      {"a\\b", "ab.jpg"},
      {"..", "Driver.jpg"},
      {"../../etc/passwd", "etcpasswd.jpg"},
      {QStringLiteral("An\tna\r\n") + QChar(0) + QChar(0x1b), "Anna.jpg"},
      {QString(150, 'x'), QString(100, 'x') + ".jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString file = StudioPictureFile(folder, c.name);
    EXPECT_EQ(file, folder + c.file);
  }
  // A link in the folder that leads out of it is refused.
  QDir().mkpath(folder);
  // The link's target does not exist, so QFile::exists would call the link absent. The refusal
  // therefore has to look at where the link leads.
  ASSERT_TRUE(QFile::link(tempPath("draussen.jpg"), folder + "Link.jpg"));
  EXPECT_EQ(StudioPictureFile(folder, "Link"), "");

  // Saving through the window: every file lands in the folder, the refused one nowhere.
  FrmCamCapture& s = studio();
  // A picture has to be frozen first; without one each save would fail and the checks on the
  // written files would mean nothing.
  s.Command1_Click(0);
  for (const char* name : {"../x", "a/b", "..", "Link"}) {
    s.CmbFahrerName->setEditText(name);
    // The answer is queued before the click because a question is asked and answered inside it.
    prompts->answer(vb::Yes);
    s.Command1_Click(1);
  }
  EXPECT_TRUE(QFile::exists(folder + "x.jpg"));
  EXPECT_TRUE(QFile::exists(folder + "ab.jpg"));
  EXPECT_TRUE(QFile::exists(folder + "Driver.jpg"));
  // A save that followed the link would have created its target outside the folder.
  EXPECT_FALSE(QFile::exists(tempPath("draussen.jpg")));
  EXPECT_FALSE(QFile::exists(data("x.jpg")));
  EXPECT_TRUE(prompts->texts().last().startsWith(
      "Dieser Bildname führt aus dem Ordner der Fahrerbilder hinaus."));
}

TEST_F(PhotoStudioTest, ASnapshotIsSavedAsJpegAtQuality100) {
  FrmCamCapture& s = studio();
  EXPECT_EQ(s.windowTitle(), "Presse Studio");
  EXPECT_EQ(s.size(), QSize(753, 413));
  EXPECT_TRUE(s.windowFlags() & Qt::FramelessWindowHint);
  // Opening the window connects the first device, and does so just once.
  EXPECT_EQ(camera.connects, QList<int>({0}));
  s.Command1[0]->click();  // "Foto ->"
  EXPECT_EQ(s.picture().size(), QSize(320, 240));
  camera.frame = Frame(10, 10);  // later frames do not change the frozen picture
  choose(s, "Anna");
  s.Command1[1]->click();
  const QString file = folder + "Anna.jpg";
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(QImageReader(file).size(), QSize(320, 240));
  // The same picture is encoded in memory at quality 100. Equal bytes prove both the quality and
  // that the frozen frame was saved, not the later 10 by 10 one.
  QBuffer expected;
  expected.open(QIODevice::WriteOnly);
  QImageWriter writer(&expected, "jpg");
  writer.setQuality(100);
  ASSERT_TRUE(writer.write(Frame(320, 240)));
  EXPECT_EQ(bytes(file), expected.data());
  EXPECT_EQ(s.lblStatus->text(), "Bild für Fahrer : Anna gespeichert!" + file);
  EXPECT_EQ(s.sDriverPicFileNamePS, file);
  // Anna is row 5. The register gets the short form with the mark, while sDriverPicFileNamePS
  // holds the full path.
  EXPECT_EQ(DriverTable().GetCellText(5, 3), "/Anna.jpg");
  EXPECT_TRUE(DriverTable().DataChanged());
}

TEST_F(PhotoStudioTest, AnExistingFileIsReplacedOnlyAfterYes) {
  QDir().mkpath(folder);
  put(folder + "Anna.jpg", "alt");
  FrmCamCapture& s = studio();
  s.Command1_Click(0);
  s.lblStatus->setText("vorher");
  choose(s, "Anna");
  // Earlier prompts are dropped so that the count below covers this save alone.
  prompts->clear();
  prompts->answer(vb::No);
  s.Command1_Click(1);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text,
            "Datei : " + folder + "Anna.jpg schon vorhanden!\r\nSoll Datei ersetzt werden?");
  // The second button, No, is the default, so a hasty Enter does not replace the picture.
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question | vb::DefaultButton2);
  EXPECT_EQ(bytes(folder + "Anna.jpg"), "alt");
  EXPECT_EQ(s.lblStatus->text(), "vorher");
  // The file name is set even though the answer was No, so a filled sDriverPicFileNamePS is no
  // proof of a save.
  EXPECT_EQ(s.sDriverPicFileNamePS, folder + "Anna.jpg");
  EXPECT_EQ(DriverTable().GetCellText(5, 3), "");
  prompts->answer(vb::Yes);
  s.Command1_Click(1);
  EXPECT_NE(bytes(folder + "Anna.jpg"), "alt");
}

TEST_F(PhotoStudioTest, ASaveOntoAFullDiskKeepsTheOldPicture) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  QDir().mkpath(folder);
  const QByteArray where = QFile::encodeName(folder);
  // The small file system covers the picture folder only; the register files in the data folder
  // keep their normal disk.
  if (mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
  // The destructor unmounts on every way out of the test, a failed ASSERT included, and before the
  // fixture's teardown. MNT_DETACH works even while a file there is still open.
  struct Unmount {
    QByteArray at;
    ~Unmount() { umount2(at.constData(), MNT_DETACH); }
  } unmount{where};
  put(folder + "Anna.jpg", "alt");
  {
    QFile fill(folder + "fuellung");
    // Unbuffered, so that the result of each write tells what the disk took and not what a buffer
    // took.
    ASSERT_TRUE(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // Blocks of 4096 bytes fill the disk until one no longer fits whole, then single bytes use up
    // whatever is left.
    while (fill.write(QByteArray(4096, 'x')) == 4096) {}
    while (fill.write("x", 1) == 1) {}
  }
  camera.frame = Frame(64, 32);  // small enough to wait in the write buffer until the commit
  FrmCamCapture& s = studio();
  s.Command1_Click(0);
  choose(s, "Anna");
  prompts->answer(vb::Yes);
  s.Command1_Click(1);
  // Opening Anna.jpg itself for writing would have emptied it at once. The old bytes survive only
  // if the new picture replaces them after a complete write.
  EXPECT_EQ(bytes(folder + "Anna.jpg"), "alt");
  EXPECT_EQ(s.lblStatus->text(), "Fehler beim Speichern!" + folder + "Anna.jpg");
  EXPECT_EQ(DriverTable().GetCellText(5, 3), "");
}

TEST_F(PhotoStudioTest, TheRegisterRowThatGetsThePicture) {
  FrmCamCapture& s = studio();
  s.Command1_Click(0);
  struct Case {
    const char* name;
    QString typed;
    long chosenId;  // 0: typed, not chosen
    long row;       // the row that gets the picture, 0 none
    QString cell;
    QString status;
  };
  const QString hans = folder + "Hans.jpg";
  // A chosen entry is found by its ID, so ID 7 leads to row 4. A typed name has to equal a
  // register name: "Anna" finds row 5, while "Hans M" is merely the start of "Hans Maier", so the
  // file is saved, no row gets it and the status names no driver.
  const Case cases[] = {
      {"chosen second Hans", "Hans", 7, 4, "/Hans.jpg",
       "Bild für Fahrer : Hans gespeichert!" + hans},
      {"chosen first Hans", "Hans", 1, 1, "/Hans.jpg",
       "Bild für Fahrer : Hans gespeichert!" + hans},
      {"typed list name", "Anna", 0, 5, "/Anna.jpg",
       "Bild für Fahrer : Anna gespeichert!" + folder + "Anna.jpg"},
      {"typed unknown", "Hans M", 0, 0, "", "Bild gespeichert!" + folder + "Hans M.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cells, flag and file are put back for each case. Two cases write Hans.jpg, and a file left
    // over would bring up the replace question, for which no answer is queued.
    for (long r = 1; r <= 5; ++r) DriverTable().SetCellText(r, 3, "");
    DriverTable().SetDataChanged(false);
    QFile::remove(hans);
    // Typing by setEditText leaves the current index on the entry chosen before, so the saved row
    // may not be taken from that index alone.
    if (c.chosenId)
      choose(s, c.typed, c.chosenId);
    else
      s.CmbFahrerName->setEditText(c.typed);
    s.Command1_Click(1);
    EXPECT_EQ(s.lblStatus->text(), c.status);
    // All five rows are compared, so a picture written to a second row fails as well.
    for (long r = 1; r <= 5; ++r)
      EXPECT_EQ(DriverTable().GetCellText(r, 3), r == c.row ? c.cell : QString()) << r;
    EXPECT_EQ(DriverTable().DataChanged(), c.row != 0);
  }
  // Without an ID the first row with exactly that name gets the full path; a name merely
  // contained in another, or an empty name cell, is no candidate.
  EXPECT_TRUE(StoreDriverPicturePath("Hans Maier", folder + "hm.jpg", 0));
  EXPECT_EQ(DriverTable().GetCellText(2, 3), folder + "hm.jpg");
  EXPECT_EQ(DriverTable().GetCellText(1, 3), "");
  EXPECT_EQ(DriverTable().GetCellText(3, 3), "");
  // ID 2 belongs to Hans Maier. An ID whose row holds another name stores nothing and does not
  // fall back to searching for the name.
  EXPECT_FALSE(StoreDriverPicturePath("Anna", folder + "a.jpg", 2));
  EXPECT_FALSE(StoreDriverPicturePath("", folder + "a.jpg", 0));
}

// The driver window is built at its first use: a picture stored before that stays in the
// register when the window comes, and one stored with no window at all is saved at the end.
TEST_F(PhotoStudioTest, APictureStoredBeforeTheDriverWindowIsBuiltIsKept) {
  ASSERT_EQ(ExistingDriverManager(), nullptr);
  ASSERT_TRUE(StoreDriverPicturePath("Anna", folder + "anna.jpg", 0));
  RegisterWindow& w = frmDriverManager();
  // The window works on the same table object. Building it may not read the file again, or the
  // unsaved picture would be lost.
  EXPECT_EQ(&w.table(), &DriverTable());
  EXPECT_EQ(DriverTable().GetCellText(5, 3), folder + "anna.jpg");
  // Unloading saves the changed table, so the file can be read right after it.
  UnloadRegisterWindows();
  EXPECT_TRUE(bytes(data("driver.dat")).contains("anna.jpg"));

  ResetRegisterTables();
  DriverTable().DataOpen();
  ASSERT_TRUE(StoreDriverPicturePath("Hans Maier", folder + "hm.jpg", 0));
  UnloadRegisterWindows();  // no window was ever built
  EXPECT_EQ(ExistingDriverManager(), nullptr);
  EXPECT_TRUE(bytes(data("driver.dat")).contains("hm.jpg"));
}

TEST_F(PhotoStudioTest, SearchingAPicture) {
  const QString pic = tempPath("bilder/Carl.Meier.png");
  QDir().mkpath(tempPath("bilder"));
  // The name has two dots, and only the last ending is dropped for the driver name:
  // "Carl.Meier.png" gives "Carl.Meier".
  ASSERT_TRUE(Frame(64, 32).save(pic));
  // The ending says JPEG but the content is plain text, so the choice succeeds and the loading
  // fails.
  put(tempPath("bilder/kaputt.jpg"), "kein Bild");
  FrmCamCapture& s = studio();
  s.CmbFahrerName->setEditText("vorher");

  prompts->clear();
  prompts->answerText(pic);
  s.Command1[3]->click();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].kind, PromptKind::OpenFile);
  EXPECT_EQ(prompts->asked()[0].filter, "Bilddateien (*.jpg *.gif *.bmp *.wmf *.tif);;Alle (*)");
  EXPECT_EQ(s.CmbFahrerName->currentText(), "Carl.Meier");
  // After a choice the field holds the bare file name with its ending, unlike after a save, where
  // it holds the full path.
  EXPECT_EQ(s.sDriverPicFileNamePS, "Carl.Meier.png");
  EXPECT_EQ(s.picture().size(), s.PicCapture->size());  // stretched over the box

  // Cancel after that success changes nothing.
  prompts->answerText(QString(), false);
  s.Command1_Click(3);
  EXPECT_EQ(s.CmbFahrerName->currentText(), "Carl.Meier");
  EXPECT_EQ(s.sDriverPicFileNamePS, "Carl.Meier.png");
  EXPECT_FALSE(s.picture().isNull());

  // An unreadable file: the message and an empty picture box.
  prompts->clear();
  prompts->answerText(tempPath("bilder/kaputt.jpg"));
  s.Command1_Click(3);
  // The first prompt is the file dialog, the second the error message.
  ASSERT_EQ(prompts->asked().size(), 2u);
  EXPECT_EQ(prompts->asked()[1].text,
            "Bildauswahl nicht möglich !\r\nFehler: 481 : Ungültiges Bild");
  EXPECT_EQ(prompts->asked()[1].style, vb::Critical);
  EXPECT_TRUE(s.picture().isNull());
  // Saving without a picture reports the failure.
  s.CmbFahrerName->setEditText("Leer");
  s.Command1_Click(1);
  EXPECT_EQ(s.lblStatus->text(), "Fehler beim Speichern!" + folder + "Leer.jpg");
  EXPECT_FALSE(QFile::exists(folder + "Leer.jpg"));
}

TEST_F(PhotoStudioTest, DevicesAreSharedNotReopened) {
  // Set before studio(), so the window finds device 0 in use while it is built and only shares it.
  camera.connected = 0;  // camera mode already uses the first device
  FrmCamCapture& s = studio();
  EXPECT_TRUE(camera.connects.isEmpty());
  EXPECT_EQ(s.cams->count(), 2);
  // Clicking the device that is already connected does not connect it again; only a change to
  // index 1 does.
  s.cams_Click();
  EXPECT_TRUE(camera.connects.isEmpty());
  s.cams->setCurrentIndex(1);
  s.cams_Click();
  EXPECT_EQ(camera.connects, QList<int>({1}));
  camera.names << "Webcam C";
  s.cmdRefesh->click();
  EXPECT_EQ(s.cams->count(), 3);
  // Reading the names again leaves no entry chosen, so nothing is reconnected although a third
  // device has appeared.
  EXPECT_EQ(s.cams->currentIndex(), -1);
  EXPECT_EQ(camera.connects, QList<int>({1}));
  s.cmdConfig->click();
  EXPECT_EQ(camera.formatDialogs, 1);
}

TEST_F(PhotoStudioTest, NoDeviceGivesTheNoticeAndTheWindowStillOpens) {
  // The names are cleared before studio() because the notice comes up while the window is being
  // built.
  camera.names.clear();
  prompts->clear();
  FrmCamCapture& s = studio();
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, "Keine Videoquelle vorhanden!\r\nBitte Webcam installieren.");
  EXPECT_EQ(prompts->asked()[0].style, vb::Information);
  EXPECT_EQ(s.cams->count(), 0);
  s.show();
  EXPECT_TRUE(s.isVisible());
  // The fake still has a frame to give, so the empty picture shows that none is taken without a
  // connected device.
  s.Command1_Click(0);
  EXPECT_TRUE(s.picture().isNull());
  s.Command1[2]->click();
  EXPECT_FALSE(s.isVisible());
  // Closing only hides the window; the same object stays for the next showing.
  EXPECT_EQ(ExistingCamCapture(), &s);
}

TEST_F(PhotoStudioTest, NameListCarriesIdsAndCompletesTypedText) {
  FrmCamCapture& s = studio();
  QStringList names;
  QList<long long> ids;
  for (int i = 0; i < s.CmbFahrerName->count(); ++i) {
    names << s.CmbFahrerName->itemText(i);
    ids << s.CmbFahrerName->itemData(i).toLongLong();
  }
  // Row 3 has no name and is left out. Both drivers called Hans stay in the list, told apart by
  // their IDs.
  EXPECT_EQ(names, QStringList({"Hans", "Hans Maier", "Hans", "Anna"}));
  EXPECT_EQ(ids, QList<long long>({1, 2, 7, 9}));
  EXPECT_EQ(s.CmbFahrerName->currentText(), "");
  s.show();
  // The first driver that begins so, the list's first one too.
  QTest::keyClicks(s.CmbFahrerName->lineEdit(), "h");
  EXPECT_EQ(s.CmbFahrerName->currentText(), "Hans");
  EXPECT_EQ(s.CmbFahrerName->lineEdit()->selectedText(), "ans");
  s.CmbFahrerName->setEditText(QString());
  QTest::keyClicks(s.CmbFahrerName->lineEdit(), "an");
  EXPECT_EQ(s.CmbFahrerName->currentText(), "Anna");
  EXPECT_EQ(s.CmbFahrerName->lineEdit()->selectedText(), "na");
  QTest::keyClick(s.CmbFahrerName->lineEdit(), Qt::Key_X);  // no entry begins so
  EXPECT_EQ(s.CmbFahrerName->currentText(), "Anna");
  // Backspace takes the selection and one more character, then completes again.
  QTest::keyClick(s.CmbFahrerName->lineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(s.CmbFahrerName->currentText(), "Anna");
  EXPECT_EQ(s.CmbFahrerName->lineEdit()->selectedText(), "nna");
  // Enter is left to the box.
  QTest::keyClick(s.CmbFahrerName->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(s.CmbFahrerName->currentText(), "Anna");
  // The list is filled again at every showing.
  s.hide();
  DriverTable().SetCellText(DriverTable().AddRow(), 2, "Zoe");
  s.show();
  // Four entries plus Zoe; the row without a name still does not count.
  EXPECT_EQ(s.CmbFahrerName->count(), 5);
}

// The keys as the user types them: a click into the name box, then key presses at the widget
// that holds the focus (the combo itself, which hands them to its line edit).
TEST_F(PhotoStudioTest, KeysAtTheFocusedNameBoxAreCompletedFromTheList) {
  // Added before the window is built, so the first filling of the list already includes this name.
  DriverTable().SetCellText(DriverTable().AddRow(), 2, "Zoe Neu");
  FrmCamCapture& s = studio();
  s.show();
  // Without an active window QApplication::focusWidget() would be null, so the test activates the
  // window and waits for it.
  QApplication::setActiveWindow(&s);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
  QTest::mouseClick(s.CmbFahrerName->lineEdit(), Qt::LeftButton);
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QLineEdit* edit = s.CmbFahrerName->lineEdit();

  QTest::keyClick(focus, Qt::Key_Z, Qt::NoModifier);
  EXPECT_EQ(edit->text(), "Zoe Neu");
  EXPECT_EQ(edit->selectedText(), "oe Neu");
  // Letters that no entry continues with are refused.
  QTest::keyClick(focus, Qt::Key_D, Qt::NoModifier);
  QTest::keyClick(focus, Qt::Key_Q, Qt::NoModifier);
  EXPECT_EQ(edit->text(), "Zoe Neu");
  EXPECT_EQ(edit->selectedText(), "oe Neu");
  QTest::keyClick(focus, Qt::Key_O, Qt::NoModifier);
  EXPECT_EQ(edit->text(), "Zoe Neu");
  EXPECT_EQ(edit->selectedText(), "e Neu");
  // Backspace takes the character before the caret and everything after it, then completes.
  QTest::keyClick(focus, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "Zoe Neu");
  EXPECT_EQ(edit->selectedText(), "oe Neu");
  // Enter keeps the name and presses no button (the device list stays as it is).
  const int device = s.cams->currentIndex();
  // The refresh button leaves the device index at -1. The index has to start at 0 or above, or the
  // comparison after Enter could not show that the button was pressed.
  ASSERT_GE(device, 0);
  QTest::keyClick(focus, Qt::Key_Return);
  EXPECT_EQ(s.CmbFahrerName->currentText(), "Zoe Neu");
  EXPECT_EQ(s.cams->currentIndex(), device);
  EXPECT_TRUE(s.isVisible());
}

TEST_F(PhotoStudioTest, TheDriverWindowTakesTheStudiosFileOnlyAfterASave) {
  SetPhotoStudio(&PhotoStudioService());
  RegisterWindow& w = frmDriverManager();
  RegisterTable& t = DriverTable();
  // A showing that saves.
  QTimer::singleShot(0, [] {
    FrmCamCapture& s = frmCamCapture();
    s.Command1_Click(0);
    s.CmbFahrerName->setEditText("Anna");
    s.Command1_Click(1);
    s.Command1_Click(2);
  });
  prompts->answer(vb::Yes);
  w.PictureChoice(5, 3);
  EXPECT_EQ(frmCamCapture().sDriverPicFileNamePS, folder + "Anna.jpg");
  EXPECT_EQ(t.GetCellText(5, 3), "/Anna.jpg");

  // A showing closed without saving leaves the cell as it is.
  t.SetCellText(1, 3, "/alt.jpg");
  t.SetDataChanged(false);
  QTimer::singleShot(0, [] { frmCamCapture().Command1[2]->click(); });
  prompts->answer(vb::Yes);
  w.PictureChoice(1, 3);
  // The studio keeps the file name of the earlier save. The register window therefore cannot take
  // a filled name as the sign of a new picture.
  EXPECT_EQ(frmCamCapture().sDriverPicFileNamePS, folder + "Anna.jpg");
  EXPECT_EQ(t.GetCellText(1, 3), "/alt.jpg");
  EXPECT_FALSE(t.DataChanged());
}

}  // namespace
