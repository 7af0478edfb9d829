// The reporter panel shows the whole of what is said: short words in the design's balloon, the
// longest phrase (eight drivers and the race rules) in a fitted font or a taller panel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>

#include "reporter/panel.h"
#include "testsupport.h"
#include "fitshot.h"
#include "textfit.h"

namespace {

class ReporterFitTest : public TalmekoTest {};

// Each text gets a new panel, so neither font nor height carries over from the text before.
TEST_F(ReporterFitTest, BalloonTextsFromShortToTheLongest) {
  const QString roster = QStringLiteral(
      "Am Start sind :  Annabell Schneider, Bernhard Vogelsang, Christiane Müller, Dieter "
      "Hohenstein, Elisabeth Brandt, Friedrich Wilhelmsen, Gabriele Sonnenberg, Hans-Jürgen "
      "Kowalski. Zeitrennen  über 10 Minuten. Das Rennen ist erst zu Ende, wenn alle Fahrer das "
      "Ziel erreicht haben. Der Fahrer mit der schnellsten Rundenzeit gewinnt!");
  for (const QString& text :
       {QStringLiteral("drei"), QStringLiteral("Neue Rundenbestzeit von Anna"),
        QStringLiteral("Hallo und Willkommen bei talmeko. Ich bin der Reporter Merlin und "
                       "kommentiere das Rennen. Ich wünsche euch viel Spaß !"),
        roster}) {
    SCOPED_TRACE(text.toStdString());
    ReporterPanel panel;
    // Shown before the text is set, because a child widget reports itself visible only when its
    // parents are shown.
    panel.show();
    panel.setBalloonText(text);
    // The text's length goes into the name, "drei" giving reporter4; the four lengths differ, so
    // the names do too.
    SaveFitShot(&panel, QStringLiteral("reporter%1").arg(text.size()));
    auto* balloon = panel.findChild<QLabel*>(QStringLiteral("lblBalloon"));
    // An assertion, not an expectation, as the pointer is dereferenced below.
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->isVisible());
    const auto cuts = FindCutTexts(&panel);
    EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
    EXPECT_TRUE(panel.rect().contains(balloon->geometry()));
    // Fitting may shrink the font, but not below 7.5 points; beyond that the panel has to grow, up
    // to the height the screen has available.
    EXPECT_GE(balloon->font().pointSizeF(), 7.5);
    EXPECT_LE(panel.height(), panel.screen()->availableGeometry().height());
    // Emptying the text must hide the balloon and also undo any growth, so a long phrase leaves no
    // tall panel behind.
    panel.setBalloonText(QString());
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(panel.height(), ReporterPanel::kHeight);
  }
}

}  // namespace
