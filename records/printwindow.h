#pragma once
// The race printout window frmHTMLDruck: the standard printout or a template printout, shown
// in a browser over a text document, previewed and printed on the default printer. It is made
// once and only ever hidden.
#include <QString>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class QTextDocument;
class QToolButton;

// Where printing goes: the default printer and the preview dialog; tests print to PDF files
// and record the previews.
class PrintSeam {
 public:
  virtual ~PrintSeam() = default;
  // A printer for one copy; nullptr when the system has no default printer.
  virtual std::unique_ptr<QPrinter> DefaultPrinter();
  virtual void Preview(QTextDocument& document, QWidget* parent);
};
// nullptr: the real printer and preview.
void SetPrintSeam(PrintSeam* seam);
PrintSeam& Printing();

// The copies the count box asks for: its leading number, 1 for empty, 0 or anything unusable.
int CopyCount(const QString& text);
// Typed characters the count box takes: digits, Backspace and Enter.
bool AcceptCopyKey(QChar c);

class PrintWindow : public QWidget {
  Q_OBJECT
 public:
  explicit PrintWindow(QWidget* owner = nullptr);
  ~PrintWindow() override;

  // Builds the printout of the race just finished, then prints, saves or shows it.
  void RacePrintOut();
  void cmdAktualisieren_Click();
  void cmdDruck_Click();
  void cmdUrkunde_Click();

  QTextDocument* document() const;
  const QString& printFile() const { return sPrintFile; }

  QRadioButton* opt0 = nullptr;
  QRadioButton* opt1 = nullptr;
  QLineEdit* txtHTMLVorlage = nullptr;
  QToolButton* cmdUrkunde = nullptr;
  QCheckBox* chkFenster = nullptr;
  QCheckBox* chkOnlySave = nullptr;
  QPushButton* cmdAktualisieren = nullptr;
  QPushButton* cmdDruck = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* txtAnzahl = nullptr;
  QTextBrowser* WebBrowser = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void chkOnlySave_Click();
  void Build();
  void BuildStandard();
  void BuildTemplate(const QString& path);
  void ShowHtml(const QString& html, const QString& baseFolder);
  QString TemplatePath() const;

  QWidget* owner_ = nullptr;
  QString sPrintFile;
};
