// The main window's glue to the two-lane screen.
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <algorithm>

#include "competition/service.h"
#include "core/hardware.h"
#include "core/lapround.h"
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
#include "screen/timechart.h"
#include "screen/twolanescreen.h"
#include "ui/gridhelpers.h"
#include "ui/infowindow.h"
#include "ui/userstore.h"

using namespace frmmain;

void FrmMain::showScreen(bool grid) {
  switchingScreen_ = true;
  fraMore_->setVisible(grid);
  if (!grid) two();
  twoHost_->setVisible(!grid);
  switchingScreen_ = false;
}

void FrmMain::ShowTwoLaneScreen() {
  showScreen(false);
  InitGrid();
  // Before start-up has kept the design captions (the wizard at a first start) the labels
  // still show them and must keep them.
  if (captionsSaved_) InitTwoPlayerScreen();
  initPlayer();
}

void FrmMain::SaveTwoLaneCaptions() {
  SettingsRecord& s = Live();
  captionsSaved_ = true;
  for (int i = 1; i <= 2; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (two_) {
      s.aLastLapCaption[k] = two_->lblLRunde[i]->text();
      s.aBestLapCaption[k] = two_->lblSRunde[i]->text();
      s.aTotalTimeCaption[k] = two_->lblGesZeit[i]->text();
      s.aAvgSpeedCaption[k] = two_->lblDurchSpeed[i]->text();
      s.aTopSpeedCaption[k] = two_->lblTopSpeed[i]->text();
    } else {
      // An unbuilt screen would show its design captions.
      s.aLastLapCaption[k] = TwoLaneScreen::DesignCaption("lblLRunde", i);
      s.aBestLapCaption[k] = TwoLaneScreen::DesignCaption("lblSRunde", i);
      s.aTotalTimeCaption[k] = TwoLaneScreen::DesignCaption("lblGesZeit", i);
      s.aAvgSpeedCaption[k] = TwoLaneScreen::DesignCaption("lblDurchSpeed", i);
      s.aTopSpeedCaption[k] = TwoLaneScreen::DesignCaption("lblTopSpeed", i);
    }
  }
  onTwoLane(kTwoLaneCaptionsKey, [](TwoLaneScreen& t) {
    for (int i = 1; i <= 2; ++i) {
      for (QLabel* l :
           {t.lblLRunde[i], t.lblSRunde[i], t.lblGesZeit[i], t.lblDurchSpeed[i], t.lblTopSpeed[i]})
        l->clear();
    }
  });
}

void FrmMain::setLabelColour(QLabel* l, int32_t colour) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, ToQColor(colour));
  l->setPalette(p);
}

void FrmMain::InitTwoPlayerScreen() {
  const SettingsRecord& s = Live();
  showScreen(s.iDisplayType == 1);
  for (int i = 1; i <= std::min(2, LaneCount()); ++i) {
    const size_t k = static_cast<size_t>(i);
    // Hidden in the model too, or the next redraw of the pictures would bring them back.
    MainModel().picDriver[k].bVisible = false;
    two()->picDriver[i]->hide();
    two()->lblLRunde[i]->setText(s.aLastLapCaption[k]);
    setLabelColour(two()->lblLRunde[i], kBlack);
    two()->lblSRunde[i]->setText(s.aBestLapCaption[k]);
    setLabelColour(two()->lblSRunde[i], kBlack);
    two()->lblGesZeit[i]->setText(s.aTotalTimeCaption[k]);
    two()->lblDurchSpeed[i]->setText(s.aAvgSpeedCaption[k]);
    setLabelColour(two()->lblDurchSpeed[i], kBlack);
    two()->lblName[i]->setText(QStringLiteral("----------"));
    two()->lblGAP[i]->setText(QStringLiteral("Rückstand (GAP): "));
    if (const auto laps = paneltexts::FreshLapsText(s.iRaceType, s.iRaceLaps))
      two()->lblRound[i]->setText(*laps);
    two()->lblPOSGAP[i]->setText(QStringLiteral("GAP"));
    two()->lblTopSpeed[i]->setText(s.aTopSpeedCaption[k]);
    two()->lblTopSpeed[i]->setVisible(s.tPitStop.bTopSpeed);
  }
  // The last race's best lap goes at the start, as the grid's label does.
  two()->lblRundenBestzeitAnzeigenInGap->setText(QStringLiteral("Bestzeit:"));
}

void FrmMain::renderTwoLaneGrid(int lane) {
  QTableWidget* g = two()->Grid[lane];
  g->clearContents();
  const QStringList captions = Live().sLapListHeader.split(QLatin1Char('|'));
  g->setColumnCount(std::max<int>(1, static_cast<int>(captions.size())));
  g->setRowCount(2);
  for (int c = 0; c < captions.size(); ++c) {
    QTableWidgetItem* it = cell(g, 0, c);
    it->setText(captions[c]);
    it->setBackground(palette().color(QPalette::Button));
    it->setFont(QFont(QStringLiteral("Arial"), 8, QFont::Bold));
  }
}

void FrmMain::twoLaneLapList(int lane) {
  QTableWidget* g = two()->Grid[lane];
  const SettingsRecord& s = Live();
  const double distance = laptexts::LapDistanceKm(s.iScale, s.dTrackLength);
  for (int r = g->rowCount() - 1; r >= 1; --r) g->removeRow(r);
  g->setRowCount(2);
  for (const LapLogEntry& e : LapsOf(lane)) {
    const double t = TicksToSeconds(e.lapTime);
    g->insertRow(1);
    QStringList parts;
    if (Counts(e)) {
      parts = paneltexts::LapListLine(e.iLap, t, laptexts::SpeedForTime(distance, t).value_or(0),
                                      s.sTimeFormat, !e.bTimed)
                  .split(QLatin1Char('\t'));
    } else {
      parts << QString() << LapText(t, s.sTimeFormat)
            << (e.kind == LapKind::TankEmpty    ? QStringLiteral("Tank leer")
                : e.kind == LapKind::TyresBurst ? QStringLiteral("Reifen")
                                                : QStringLiteral("Strafrunde"));
    }
    for (int c = 0; c < parts.size() && c < g->columnCount(); ++c) {
      QTableWidgetItem* it = cell(g, 1, c);
      it->setText(parts[c]);
      if (!Counts(e)) it->setForeground(QColor(Qt::red));
    }
  }
}

void FrmMain::InitGrid() {
  const SettingsRecord& s = Live();
  if (s.iDisplayType == 0) {
    for (int i = 1; i <= std::min(2, LaneCount()); ++i) renderTwoLaneGrid(i);
  }
  // The place badges belong to the race whose laps the lists held: with its laps they go, in
  // the model too, or a lane change before the next race's finish would bring them back.
  MainWindowModel& m = MainModel();
  for (int i = 1; i <= kMaxLanes; ++i) {
    m.PicPlatz[static_cast<size_t>(i)].bVisible = false;
    if (QLabel* pic = PicPlatz_[static_cast<size_t>(i)]) pic->hide();
  }
  InitTimeGrid();
  TimeGridResize_Set();
}

void FrmMain::InitTimeGrid() { timeChart()->InitTimeGrid(); }
void FrmMain::TimeGridResize_Set() { timeChart()->TimeGridResize_Set(); }

void FrmMain::initPlayer() {
  if (Live().iDisplayType != 0) {
    IntGridMorePlayer();
    InitGridMorePlayerResize();
    return;
  }
  showScreen(false);
  // The buttons' captions live in the model, which the race redraws them from (the restart
  // light hides and shows lane 2's): it holds the names shown.
  MainWindowModel& m = MainModel();
  for (int i = 1; i <= std::min(2, LaneCount()); ++i) {
    m.CmdCaption[static_cast<size_t>(i)] = gLanes[static_cast<size_t>(i)].sDriverName;
    two()->Cmd[i]->setName(m.CmdCaption[static_cast<size_t>(i)]);
  }
}

void FrmMain::renderPit(int lane) {
  const PitWidgets& w = MainModel().pit[static_cast<size_t>(lane)];
  auto frame = [](QGroupBox* f, QLabel* caption, const FrameState& st, const QString& fallback) {
    caption->setText(st.sCaption.isEmpty() ? fallback : st.sCaption);
    caption->setVisible(!caption->text().isEmpty());
    f->setVisible(st.bVisible);
    // The state's colour fills the whole frame; without one it shows the page's grey.
    f->setAutoFillBackground(st.lBackColor != -1);
    if (st.lBackColor != -1) {
      QPalette p = f->palette();
      p.setColor(QPalette::Window, ToQColor(st.lBackColor));
      f->setPalette(p);
    }
  };
  frame(two()->fraBOXSTOP[lane], two()->lblBOXSTOPCaption[lane], w.fraBOXSTOP,
        QStringLiteral("Boxenstopp"));
  frame(two()->fraReifen[lane], two()->lblReifenCaption[lane], w.fraReifen, QString());
  two()->BSProBar[lane]->setValue(static_cast<int>(std::clamp<float>(w.BSProBar, 0, 100)));
  two()->ProBarReifen[lane]->setValue(std::clamp<int>(w.ProBarReifen, 0, 100));
  two()->lblReifen[lane]->setText(w.lblReifen.isEmpty() ? QStringLiteral("100") : w.lblReifen);
  // Black (0) is a colour too: the pit set-up at the start and a tyre change give it, each with
  // a colour of the tyre frame. Before that (the frame only shown) the design's yellow stays.
  if (w.ShapeReifenFill != 0 || w.fraReifen.lBackColor != -1)
    two()->ShapeReifen[lane]->setFillColor(w.ShapeReifenFill);
}
