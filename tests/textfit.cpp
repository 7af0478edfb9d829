#include "textfit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

namespace {

// The view's own item options (icon mode puts the picture above a wrapped text).
struct ViewOptions : QAbstractItemView {
  using QAbstractItemView::initViewItemOption;
};

constexpr int kHuge = 100000;
constexpr int kMaxCellsPerView = 4000;

QString PathOf(const QWidget* w, const QWidget* root) {
  QStringList parts;
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    QString name = p->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(p->metaObject()->className());
    parts.prepend(name);
    if (p == root) break;
  }
  return parts.join(QLatin1Char('/'));
}

// The part of `room` (in w's coordinates) that the window shows: a parent can cut a widget off.
QRect Shown(const QWidget* w, const QRect& room) {
  const QRect visible = w->visibleRegion().boundingRect();
  return visible.isEmpty() ? room : room.intersected(visible);
}

class Collector {
 public:
  Collector(QWidget* root, const QStringList& allowed) : root_(root), allowed_(allowed) {}

  void check(QWidget* w) {
    if (w != root_ && !w->isVisibleTo(root_)) return;
    if (!w->isVisible() && w != root_) return;
    if (auto* label = qobject_cast<QLabel*>(w)) return checkLabel(label);
    if (auto* tab = qobject_cast<QTabBar*>(w)) return checkTabBar(tab);
    if (auto* header = qobject_cast<QHeaderView*>(w)) return checkHeader(header);
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) return checkCells(view);
    if (auto* group = qobject_cast<QGroupBox*>(w)) return checkGroupBox(group);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return checkCombo(combo);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return checkButton(button);
  }

  std::vector<CutText> cuts;

 private:
  void add(const QWidget* w, const QString& suffix, const QString& text, QSize need, QSize have) {
    if (need.width() <= have.width() && need.height() <= have.height()) return;
    if (allowed_.contains(w->objectName()) || allowed_.contains(text)) return;
    QString where = PathOf(w, root_);
    if (!suffix.isEmpty()) where += QLatin1Char(' ') + suffix;
    cuts.push_back({where, text, need, have});
  }

  void checkLabel(QLabel* label) {
    const QString text = label->text();
    if (text.trimmed().isEmpty() || !label->pixmap().isNull()) return;
    QRect room = label->contentsRect();
    const int margin = label->margin();
    room.adjust(margin, margin, -margin, -margin);
    if (label->indent() > 0) room.adjust(label->indent(), 0, 0, 0);
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QSize need;
    if (rich) {
      QTextDocument doc;
      doc.setDocumentMargin(0);
      doc.setDefaultFont(label->font());
      doc.setHtml(text);
      if (label->wordWrap()) {
        doc.setTextWidth(room.width());
        need = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
      } else {
        need = doc.size().toSize();
      }
    } else {
      // Measured from the top: centred in the huge rectangle below, the height would come out
      // a pixel too large by rounding.
      int flags = int(label->alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
      if (label->wordWrap()) flags |= Qt::TextWordWrap;
      if (label->buddy()) flags |= Qt::TextShowMnemonic;
      const QRect bound(0, 0, label->wordWrap() ? room.width() : kHuge, kHuge);
      need = label->fontMetrics().boundingRect(bound, flags, text).size();
    }
    add(label, {}, text, need, Shown(label, room).size());
  }

  void checkButton(QAbstractButton* button) {
    const QString text = button->text();
    if (text.trimmed().isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = text;
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    QStyle::SubElement element;
    if (qobject_cast<QCheckBox*>(button)) {
      element = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<QRadioButton*>(button)) {
      element = QStyle::SE_RadioButtonContents;
    } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
      if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return;
      element = QStyle::SE_PushButtonContents;
    } else {
      if (auto* push = qobject_cast<QPushButton*>(button); push && push->isFlat())
        opt.features |= QStyleOptionButton::Flat;
      element = QStyle::SE_PushButtonContents;
    }
    const QRect room = button->style()->subElementRect(element, &opt, button);
    QSize need;
    if (button->property("wordWrap").toBool()) {
      // A button that paints its caption wrapped says so with this property.
      const QRect bound(0, 0, room.width(), kHuge);
      need = button->fontMetrics()
                 .boundingRect(bound, Qt::TextWordWrap | Qt::TextShowMnemonic, text)
                 .size();
    } else {
      need = button->fontMetrics().size(Qt::TextShowMnemonic, text);
    }
    auto* tool = qobject_cast<QToolButton*>(button);
    if (tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !opt.icon.isNull()) {
      // The icon stands above the text.
      need = QSize(qMax(need.width(), opt.iconSize.width()), need.height() + opt.iconSize.height());
    } else if (!opt.icon.isNull()) {
      need.rwidth() += opt.iconSize.width() + 4;
    }
    add(button, {}, text, need, Shown(button, room).size());
  }

  void checkGroupBox(QGroupBox* group) {
    // Blanks at the end of a title show nothing.
    QString title = group->title();
    while (title.endsWith(QLatin1Char(' '))) title.chop(1);
    if (title.trimmed().isEmpty()) return;
    QStyleOptionGroupBox opt;
    opt.initFrom(group);
    opt.text = title;
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = group->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (group->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label =
        group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
    const QSize need = group->fontMetrics().size(Qt::TextShowMnemonic, title);
    const QSize have(qMax(0, qMin(label.width(), group->width() - qMax(0, label.left()))),
                     label.height());
    add(group, {}, title, QSize(need.width(), qMin(need.height(), have.height())), have);
  }

  void checkCombo(QComboBox* combo) {
    const QString text = combo->currentText();
    if (text.trimmed().isEmpty()) return;
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.currentText = text;
    opt.frame = combo->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                      QStyle::SC_ComboBoxEditField, combo);
    QSize need = combo->fontMetrics().size(Qt::TextSingleLine, text);
    if (!combo->itemIcon(combo->currentIndex()).isNull())
      need.rwidth() += combo->iconSize().width() + 4;
    add(combo, {}, text, need, room.size());
  }

  void checkTabBar(QTabBar* bar) {
    const QStyle* style = bar->style();
    const int hspace = style->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
      if (!bar->isTabVisible(i)) continue;
      const QString text = bar->tabText(i);
      if (text.trimmed().isEmpty()) continue;
      const QRect tab = bar->tabRect(i);
      QSize need = bar->fontMetrics().size(Qt::TextShowMnemonic, text);
      need.rwidth() += hspace;
      if (!bar->tabIcon(i).isNull()) need.rwidth() += bar->iconSize().width() + 4;
      // A tab pushed out of the bar is as hidden as a cut one.
      const int inside = qMax(0, qMin(tab.right(), bar->width() - 1) - qMax(tab.left(), 0) + 1);
      add(bar, QStringLiteral("tab %1").arg(i), text, QSize(need.width(), 0),
          QSize(qMin(inside, tab.width()), tab.height()));
    }
  }

  void checkHeader(QHeaderView* header) {
    QAbstractItemModel* model = header->model();
    if (!model) return;
    const QStyle* style = header->style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const bool horizontal = header->orientation() == Qt::Horizontal;
    const int extent = horizontal ? header->viewport()->width() : header->viewport()->height();
    for (int section = 0; section < header->count(); ++section) {
      if (header->isSectionHidden(section)) continue;
      const int size = header->sectionSize(section);
      const int pos = header->sectionViewportPosition(section);
      if (size <= 0 || pos >= extent || pos + size <= 0) continue;
      // A section partly out of the header is scrolled where its view can scroll; where it
      // cannot, only the part on show counts.
      int shownSize = size;
      if (pos < 0 || pos + size > extent) {
        auto* view = qobject_cast<QAbstractScrollArea*>(header->parentWidget());
        const QScrollBar* bar = !view        ? nullptr
                                : horizontal ? view->horizontalScrollBar()
                                             : view->verticalScrollBar();
        if (!bar || bar->isVisible()) continue;
        shownSize = std::min(pos + size, extent) - std::max(pos, 0);
      }
      const QString text =
          model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
      if (text.trimmed().isEmpty()) continue;
      QFont font = header->font();
      const QVariant fontValue = model->headerData(section, header->orientation(), Qt::FontRole);
      if (fontValue.canConvert<QFont>()) font = fontValue.value<QFont>();
      int flags = Qt::AlignLeft;
      const QVariant align =
          model->headerData(section, header->orientation(), Qt::TextAlignmentRole);
      if (align.isValid()) flags = (align.toInt() & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
      int room = (horizontal ? shownSize : header->width()) - 2 * margin;
      if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
        room -= style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
      const QRect bound(0, 0, (flags & Qt::TextWordWrap) ? room : kHuge, kHuge);
      const QSize need = QFontMetrics(font).boundingRect(bound, flags, text).size();
      const int height = horizontal ? header->height() : shownSize;
      add(header, QStringLiteral("header %1").arg(section), text, need, QSize(room, height));
    }
  }

  void checkCells(QAbstractItemView* view) {
    QAbstractItemModel* model = view->model();
    if (!model) return;
    // A list lays its items out late: its scroll bars are only right after that.
    view->doItemsLayout();
    // What the window shows of the viewport: a parent can cut off part of it.
    const QRect visible = view->viewport()->visibleRegion().boundingRect();
    auto* listView = qobject_cast<QListView*>(view);
    const bool list =
        listView && listView->viewMode() == QListView::ListMode && !listView->isWrapping();
    const int rows = model->rowCount(view->rootIndex());
    const int columns = model->columnCount(view->rootIndex());
    int checked = 0;
    for (int r = 0; r < rows && checked < kMaxCellsPerView; ++r) {
      for (int c = 0; c < columns && checked < kMaxCellsPerView; ++c) {
        const QModelIndex index = model->index(r, c, view->rootIndex());
        QRect rect = view->visualRect(index);
        if (rect.isEmpty()) continue;
        // A plain list's entry wider than the list is read only by scrolling sideways: it is
        // held against the width the list shows.
        if (list && rect.top() >= visible.top() && rect.bottom() <= visible.bottom())
          rect =
              rect.intersected(QRect(visible.left(), rect.top(), visible.width(), rect.height()));
        if (rect.isEmpty()) continue;
        QRect shown = rect;
        if (!visible.contains(rect)) {
          // Cells only partly in the viewport are a matter of scrolling where the view can
          // scroll that way; where it cannot, the part on show is all the user gets.
          const bool outX = rect.left() < visible.left() || rect.right() > visible.right();
          const bool outY = rect.top() < visible.top() || rect.bottom() > visible.bottom();
          if ((outX && view->horizontalScrollBar()->isVisible()) ||
              (outY && view->verticalScrollBar()->isVisible()))
            continue;
          shown = rect.intersected(visible);
          if (shown.isEmpty()) continue;
        }
        ++checked;
        checkCell(view, index, rect, shown.size());
      }
    }
  }

  // `rect` is the whole cell, as the delegate lays its text out; `shown` what the user sees.
  void checkCell(QAbstractItemView* view, const QModelIndex& index, const QRect& rect,
                 QSize shown) {
    const QVariant value = index.data(Qt::DisplayRole);
    if (!value.isValid()) return;
    auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(index));
    const QString text = delegate ? delegate->displayText(value, view->locale()) : value.toString();
    if (text.trimmed().isEmpty()) return;
    QStyleOptionViewItem opt;
    (view->*(&ViewOptions::initViewItemOption))(&opt);
    opt.rect = rect;
    opt.font = view->font();
    const QVariant fontValue = index.data(Qt::FontRole);
    if (fontValue.canConvert<QFont>()) opt.font = fontValue.value<QFont>().resolve(view->font());
    opt.fontMetrics = QFontMetrics(opt.font);
    QSize need;
    if (delegate) {
      need = delegate->sizeHint(opt, index);
    } else {
      need = opt.fontMetrics.size(0, text);
    }
    add(view, QStringLiteral("cell %1,%2").arg(index.row()).arg(index.column()), text, need, shown);
  }

  QWidget* root_;
  QStringList allowed_;
};

}  // namespace

std::vector<CutText> FindCutTexts(QWidget* root, const QStringList& allowed) {
  Collector collector(root, allowed);
  collector.check(root);
  const auto children = root->findChildren<QWidget*>();
  for (QWidget* w : children) {
    // Windows of their own (dialogs parented to this one) are checked on their own.
    if (w->isWindow()) continue;
    bool insideOwnWindow = false;
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
      if (p->isWindow()) {
        insideOwnWindow = true;
        break;
      }
    }
    if (!insideOwnWindow) collector.check(w);
  }
  return collector.cuts;
}

QString DescribeCutTexts(const std::vector<CutText>& cuts) {
  QStringList lines;
  for (const CutText& cut : cuts) {
    lines << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                 .arg(cut.where, cut.text)
                 .arg(cut.need.width())
                 .arg(cut.need.height())
                 .arg(cut.have.width())
                 .arg(cut.have.height());
  }
  return lines.join(QLatin1Char('\n'));
}

namespace {

// Lets a show or resize be answered before the window is measured. Under a window manager the
// size it grants (a maximised size less its frame) comes back some time after the request,
// later on a busy machine; measured before that, a run finds other widths than the next one.
// Refits that follow a size run from zero-time timers, so events are run until the size has
// stood still for a few rounds.
void Settle(QWidget* window) {
  const bool windowSystem = QGuiApplication::platformName() != QLatin1String("offscreen");
  if (windowSystem) (void)QTest::qWaitForWindowExposed(window, 2000);
  QSize last = window->size();
  int still = 0;
  QElapsedTimer clock;
  clock.start();
  while (still < (windowSystem ? 3 : 2) && clock.elapsed() < 3000) {
    QTest::qWait(windowSystem ? 10 : 0);
    QApplication::processEvents();
    if (window->size() == last) {
      ++still;
    } else {
      last = window->size();
      still = 0;
    }
  }
}

}  // namespace

std::vector<CutText> FindCutTextsAtSizes(QWidget* window, const QStringList& allowed, QSize large) {
  const QSize before = window->size();
  const bool wasVisible = window->isVisible();
  std::vector<CutText> all;
  // With TALMEKO_FIT_SHOTS set to a folder, every checked state is also saved as a picture.
  const QString shots = qEnvironmentVariable("TALMEKO_FIT_SHOTS");
  auto at = [&](const QString& label) {
    Settle(window);
    if (!shots.isEmpty()) {
      static int shot = 0;
      window->grab().save(QStringLiteral("%1/%2-%3-%4x%5.png")
                              .arg(shots, window->objectName())
                              .arg(++shot)
                              .arg(window->width())
                              .arg(window->height()));
    }
    for (CutText cut : FindCutTexts(window, allowed)) {
      cut.where = label + QLatin1Char(' ') + cut.where;
      all.push_back(cut);
    }
  };
  window->show();
  at(QStringLiteral("[%1x%2]").arg(window->width()).arg(window->height()));
  window->resize(large);
  at(QStringLiteral("[%1x%2]").arg(large.width()).arg(large.height()));
  window->resize(before);
  Settle(window);
  if (!wasVisible) window->hide();
  return all;
}
