// The main window renders the engine-side model: the label, buttons, grid cells and two-lane
// screen.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "competition/service.h"
#include "core/hardware.h"
#include "core/inifile.h"
#include "core/prompt.h"
#include "core/screenlayout.h"
#include "core/settings.h"
#include "core/settingsfile.h"
#include "core/userstore.h"
#include "race/buttons.h"
#include "race/lanes.h"
#include "race/laplog.h"
#include "race/modes.h"
#include "race/power.h"
#include "screen/chartview.h"
#include "screen/displaysettings.h"
#include "screen/griddelegate.h"
#include "screen/gridlayout.h"
#include "screen/laptexts.h"
#include "screen/mainwindow.h"
#include "screen/mainwindowshared.h"
#include "screen/paneltexts.h"
#include "screen/pictures.h"
#include "screen/resizer.h"
#include "screen/startlight.h"
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "ui/gridhelpers.h"
#include "ui/infowindow.h"
#include "ui/lcdfont.h"
#include "ui/plaintext.h"
#include "ui/userstore.h"

using namespace frmmain;

// Copies the engine-side model into the widgets. render gets the changed part and an index, and
// the new values are read from MainModel(), not passed in. Grid-screen widgets are written
// directly, while changes for the two-lane screen go through onTwoLane, which holds them until
// two() has built that screen and then replays them. Grid cells take their text from the model and
// fall back on the base colours setCellFormat keeps in base_. New laps reach the lap-time window
// at once or wait in pendingLaps_, which is emptied whenever the list is laid out anew from the
// log.
void FrmMain::render(ModelPart part, int index) {
  const MainWindowModel& m = MainModel();
  // A part may match two of the three switches: ClockLabel, Frames and PlacePicture update the
  // grid screen here and the two-lane screen in the second one. The second switch returns, so the
  // third sees only parts that it does not name.
  switch (part) {
    case ModelPart::Label: renderLabel(); break;
    case ModelPart::FunctionButton:
      renderButtons(index);
      groupRaceColoursBack();  // the group race's end enables the buttons again
      break;
    case ModelPart::GridCell:
      // A negative index stands for the whole grid, any other for one row.
      if (index < 0) {
        for (int r = 0; r < GridMore_->rowCount(); ++r) renderGridRow(r);
      } else {
        renderGridRow(index);
      }
      break;
    case ModelPart::ClockLabel:
      lblZeitMore_->setText(m.lblZeitMore);
      fitClock();
      break;
    case ModelPart::Frames:
      if (index <= 0) fra0_->setText(m.fra[0]);
      break;
    case ModelPart::PlacePicture:
      for (int i = 1; i <= kMaxLanes; ++i) {
        if (index >= 0 && index != i) continue;
        const PictureState& p = m.PicPlatz[static_cast<size_t>(i)];
        if (QLabel* l = PicPlatz_[static_cast<size_t>(i)]) {
          l->setPixmap(pictures::PlacePicture(p.iPicture));
          // The label is only hidden here. Showing it is left to PicPLATZGridSetzen, which knows
          // the cell it has to cover.
          if (!p.bVisible) l->hide();
        }
      }
      break;
    default: break;
  }
  switch (part) {
    case ModelPart::ClockLabel:
    case ModelPart::Frames:
    case ModelPart::PitWidgets:
    case ModelPart::TopSpeedLabel:
    case ModelPart::DriverButton:
    case ModelPart::DriverPicture:
    case ModelPart::PlacePicture:
      // The key keeps waiting changes apart by part and index: index -1 adds 0 to the part's
      // hundred, index 2 adds 3. The stored action carries only part and index, so a replay shows
      // the model as it is then, not as it was when the change came.
      onTwoLane(static_cast<int>(part) * 100 + std::max(index, -1) + 1,
                [this, part, index](TwoLaneScreen&) { renderTwoLane(part, index); });
      return;
    default: break;
  }
  switch (part) {
    case ModelPart::LapLog:
      // The index is the lane of the new lap. If the log is empty or its last lap belongs to
      // another lane, nothing is shown.
      if (!LapLog().empty() && LapLog().back().iLane == index) {
        if (lapRedraws_) {
          pendingLaps_.emplace_back(LapLog().size() - 1, LapLog().back());
          refreshLater();
        } else {
          showPendingLaps();  // the laps before it first, so the newest is the current row
          timeChart()->ShowLap(LapLog().back());
        }
      }
      break;
    case ModelPart::LapsTakenAway:
      // The list is laid out anew from the log: a lap waiting for it would come back.
      pendingLaps_.clear();
      // An index outside the lanes drops the waiting laps but leaves the list on show as it is.
      if (index >= 1 && index <= kMaxLanes) {
        timeChart()->ShowLapLog();
        if (Live().iDisplayType == 0 && index <= 2 && two()) twoLaneLapList(index);
      }
      break;
    case ModelPart::LapsMoved:
      pendingLaps_.clear();
      timeChart()->ShowLapLog();
      if (Live().iDisplayType == 0 && two()) {
        // With a single lane in use, min(2, 1) leaves the second lane's list alone.
        for (int lane = 1; lane <= std::min(2, LaneCount()); ++lane) twoLaneLapList(lane);
      }
      if (Live().bLapChart) chartFromLapLog();
      break;
    case ModelPart::TimeChart: {
      FrmTimeChart* t = timeChart();
      t->Cmd(1)->setEnabled(m.bTimeChartCopyEnabled);
      // A minimised window still counts as visible to Qt, so it is tested separately. Only the
      // minimised flag is cleared, and a maximised window stays maximised.
      if (m.bTimeChartVisible && (!t->isVisible() || t->isMinimized())) {
        t->setWindowState(t->windowState() & ~Qt::WindowMinimized);
        t->show();
        t->raise();
      } else if (!m.bTimeChartVisible && t->isVisible()) {
        t->hide();
      }
      break;
    }
    case ModelPart::StartLight: {
      FrmsAmpel* a = frmsAmpel();
      a->render(m.ampel);
      if (m.ampel.bVisible) {
        if (!a->isVisible()) a->show();
        a->raise();
      } else if (a->isVisible()) {
        hideGivingBackFocus(a);
      }
      break;
    }
    case ModelPart::PowerSwitch:
      chkBSMaster_->setChecked(m.chkBSMaster);
      chkBSMaster_->setEnabled(m.chkBSMasterEnabled);
      break;
    case ModelPart::LaneMenu: renderLaneMenu(index); break;
    case ModelPart::PausePanel: renderPausePanel(); break;
    default: break;
  }
}

void FrmMain::renderTwoLane(ModelPart part, int index) {
  const MainWindowModel& m = MainModel();
  // During the replay two_ is already set, so this call returns the screen at once and does not
  // build it again.
  TwoLaneScreen* t = two();
  switch (part) {
    case ModelPart::ClockLabel:
      t->lblZeit->setText(m.lblZeit.isEmpty() ? QStringLiteral("ZEIT") : m.lblZeit);
      break;
    case ModelPart::Frames:
      if (index == 1) t->fra[1]->setTitle(m.fra[1]);
      break;
    case ModelPart::PitWidgets:
      for (int lane = 1; lane <= 2; ++lane) {
        if (index < 0 || index == lane) renderPit(lane);
      }
      break;
    case ModelPart::TopSpeedLabel:
      for (int lane = 1; lane <= 2; ++lane) {
        if (index < 0 || index == lane)
          t->lblTopSpeed[lane]->setText(m.lblTopSpeed[static_cast<size_t>(lane)]);
      }
      break;
    case ModelPart::DriverButton:
      for (int i = 1; i <= 2; ++i) {
        if (index >= 0 && index != i) continue;
        t->Cmd[i]->setName(m.CmdCaption[static_cast<size_t>(i)]);
        t->Cmd[i]->setVisible(m.CmdVisible[static_cast<size_t>(i)]);
      }
      break;
    case ModelPart::DriverPicture:
      for (int i = 1; i <= 2; ++i) {
        if (index < 0 || index == i) {
          const PictureState& p = m.picDriver[static_cast<size_t>(i)];
          t->picDriver[i]->setPixmap(pictures::PlacePicture(p.iPicture));
          t->picDriver[i]->setVisible(p.bVisible);
        }
      }
      break;
    case ModelPart::PlacePicture:
      // The pixmap comes from picDriver, not from PicPlatz, and whether it is visible is left to
      // the DriverPicture case.
      for (int i = 1; i <= 2; ++i) {
        if (index >= 0 && index != i) continue;
        t->picDriver[i]->setPixmap(
            pictures::PlacePicture(m.picDriver[static_cast<size_t>(i)].iPicture));
      }
      break;
    default: break;
  }
}

TwoLaneScreen* FrmMain::two() {
  // The screen is built at the first call. Use onTwoLane where a change alone should not cause
  // that.
  if (two_) return two_;
  two_ = new TwoLaneScreen(twoHost_);
  ShowLabelsPlain(two_);
  auto* fill = new QVBoxLayout(twoHost_);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(two_);
  // The position panel grows its texts with the screen by itself.
  if (resize1_) {
    resize1_->KeepFonts(two_->fraPos);
    // So do the lanes' lap counters, total times and statistics.
    for (int i = 1; i <= 2; ++i) {
      for (QLabel* l :
           {static_cast<QLabel*>(two_->lblRound[i]), two_->lblGesZeit[i], two_->lblLRunde[i],
            two_->lblSRunde[i], two_->lblDurchSpeed[i], two_->lblGAP[i], two_->lblTopSpeed[i]})
        resize1_->KeepFonts(l);
    }
    // Its design fonts are taken now, before its own fitting changes them.
    resize1_->Adapt();
  }
  // What the screen would show had it been there from the start.
  auto pending = std::move(pendingTwo_);
  // The list is moved to a local first, so the loop does not run over a member that an action
  // could change. A moved-from container has no specified content, hence the clear.
  pendingTwo_.clear();
  for (auto& p : pending) p.second(*two_);
  return two_;
}

// Runs the action now if the screen exists, else keeps it for two(). An action may therefore run
// much later and must hold its values itself, as SetTwoLaneNames does by capturing the text by
// value.
void FrmMain::onTwoLane(int key, std::function<void(TwoLaneScreen&)> act) {
  if (two_) {
    act(*two_);
    return;
  }
  // Only the latest change per key waits. It goes to the end of the list, so the replay follows
  // the order of the last changes.
  std::erase_if(pendingTwo_, [key](const auto& p) { return p.first == key; });
  pendingTwo_.emplace_back(key, std::move(act));
}

void FrmMain::SetTwoLaneNames(const QString& text) {
  onTwoLane(kTwoLaneNamesKey, [text](TwoLaneScreen& t) {
    for (int lane = 1; lane <= 2; ++lane) t.lblName[static_cast<size_t>(lane)]->setText(text);
  });
}

void FrmMain::renderLabel() {
  const LabelState& l = MainModel().lbl0;
  lbl0_->setText(l.sCaption);
  QPalette p = lbl0_->palette();
  p.setColor(QPalette::WindowText, ToQColor(l.lForeColor));
  lbl0_->setPalette(p);
  lbl0_->setVisible(l.bVisible);
  if (l.bVisible) placeMessageLabel();
}

void FrmMain::renderButtons(int index) {
  for (int i = 0; i < 8; ++i) {
    // A negative index renders all eight buttons, 0 to 7.
    if (index >= 0 && index != i) continue;
    const ButtonState& b = MainModel().CmdF[static_cast<size_t>(i)];
    CmdF_[static_cast<size_t>(i)]->setText(b.sCaption);
    CmdF_[static_cast<size_t>(i)]->setEnabled(b.bEnabled);
  }
}

QTableWidgetItem* FrmMain::cell(QTableWidget* grid, int row, int col) {
  QTableWidgetItem* it = grid->item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    // Enabled alone means the cell can be neither edited nor selected. The grid owns the item
    // after setItem.
    it->setFlags(Qt::ItemIsEnabled);
    it->setTextAlignment(Qt::AlignCenter);
    grid->setItem(row, col, it);
  }
  return it;
}

void FrmMain::renderGridRow(int row) {
  if (row < 0 || row >= GridMore_->rowCount()) return;
  const auto& cells = MainModel().GridMore;
  // The cells are ordered by row, then column. For row 3 the search starts at {3, INT16_MIN},
  // ahead of any column, and the loop ends at the first key of another row. Cells the model does
  // not hold are not touched.
  auto it = cells.lower_bound({static_cast<int16_t>(row), INT16_MIN});
  for (; it != cells.end() && it->first.first == row; ++it) renderCell(row, it->first.second);
}

void FrmMain::renderCell(int row, int col) {
  if (row < 0 || row >= GridMore_->rowCount() || col < 0 || col >= GridMore_->columnCount()) return;
  const auto& cells = MainModel().GridMore;
  const auto found = cells.find({static_cast<int16_t>(row), static_cast<int16_t>(col)});
  // A cell missing from the model is drawn as a default one, so text left in the widget is
  // replaced too.
  const CellState empty;
  const CellState& c = found == cells.end() ? empty : found->second;
  QTableWidgetItem* it = cell(GridMore_, row, col);
  it->setText(c.sText);
  BaseColours b;
  // The rows of base_ grow only as far as setCellFormat needed, so they may differ in length. A
  // cell beyond them uses the default BaseColours.
  if (static_cast<size_t>(row) < base_.size() && static_cast<size_t>(col) < base_[row].size()) {
    b = base_[row][col];
  }
  // A model colour of -1 means none is set, and the base colour shows through.
  it->setForeground(ToQColor(c.lForeColor != -1 ? c.lForeColor : b.fore));
  it->setBackground(ToQColor(c.lBackColor != -1 ? c.lBackColor : b.back));
  QFont f = it->font();
  if (f.strikeOut() != c.bStrikeThrough) {
    f.setStrikeOut(c.bStrikeThrough);
    it->setFont(f);
  }
}

void FrmMain::setCellText(int row, int col, const QString& text) {
  // The model is written first, because renderCell takes the text from there and the next
  // rendering of the row would bring back an old one.
  GridCell(static_cast<int16_t>(row), static_cast<int16_t>(col)).sText = text;
  renderCell(row, col);
}

void FrmMain::setCellFormat(int row, int col, const QString& family, int16_t size, int32_t fore,
                            int32_t back) {
  // Row and column must not be negative: the cast would turn -1 into a huge size.
  if (static_cast<size_t>(row) >= base_.size()) base_.resize(static_cast<size_t>(row) + 1);
  auto& r = base_[static_cast<size_t>(row)];
  if (static_cast<size_t>(col) >= r.size()) r.resize(static_cast<size_t>(col) + 1);
  r[static_cast<size_t>(col)] = {fore, back};
  QTableWidgetItem* it = cell(GridMore_, row, col);
  QFont f(FontFamily(family));
  // Qt takes only point sizes above 0, so 0 or less becomes 1.
  f.setPointSize(std::max<int>(1, size));
  // The font is built from scratch, so the strike-out is carried over from the old one.
  f.setStrikeOut(it->font().strikeOut());
  it->setFont(f);
  it->setTextAlignment(Qt::AlignCenter);
  // Drawn last, so colours set in the model win over the new base colours.
  renderCell(row, col);
}
