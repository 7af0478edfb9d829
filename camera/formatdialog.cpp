#include "camera/formatdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
FormatDialogOpener gOpener;
}

CaptureFormatDialog::CaptureFormatDialog(FrameSource& source, QWidget* parent)
    : QDialog(parent), source_(source) {
  setWindowTitle(QStringLiteral("Kameraformat"));
  auto* layout = new QVBoxLayout(this);
  info_ = new QLabel(this);
  list_ = new QListWidget(this);
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  ok_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addWidget(info_);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(320, 300);

  const QStringList names = source_.DeviceNames();
  const int device = source_.ConnectedDevice();
  if (device < 0 || device >= names.size()) {
    info_->setText(QStringLiteral("Keine Kamera verbunden."));
  } else {
    const QSize size = source_.DeliveredSize();
    info_->setText(names[device] +
                   QStringLiteral("\nBildgröße: %1 x %2").arg(size.width()).arg(size.height()));
  }
  const QList<CaptureFormat> formats = source_.Formats();
  for (const CaptureFormat& f : formats) list_->addItem(FormatText(f));
  list_->setCurrentRow(source_.CurrentFormat());
  ok_->setEnabled(!formats.isEmpty());
  connect(ok_, &QPushButton::clicked, this, [this] {
    apply();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, ok_, &QPushButton::click);
}

void CaptureFormatDialog::apply() {
  const int row = list_->currentRow();
  if (row >= 0 && row != source_.CurrentFormat()) source_.SetFormat(row);
}

void ShowCaptureFormatDialog(FrameSource& source, QWidget* parent) {
  if (gOpener) {
    gOpener(source, parent);
    return;
  }
  CaptureFormatDialog dialog(source, parent);
  dialog.exec();
}

void SetFormatDialogOpener(FormatDialogOpener opener) { gOpener = std::move(opener); }
