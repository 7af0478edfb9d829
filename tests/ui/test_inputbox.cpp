// The real input box shows its title whole: titles such as "Y-Achse (0=Autoskalierung)" say
// how to answer, and a window manager cuts a title that the box's frame cannot hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>

#include "core/prompt.h"
#include "testsupport.h"
#include "textfit.h"

namespace {
class InputBoxTest : public TalmekoTest {
 protected:
  void SetUp() override {
    TalmekoTest::SetUp();
    SetPromptBackend(nullptr);  // the real boxes
  }
  void TearDown() override {
    SetPromptBackend(prompts.get());
    TalmekoTest::TearDown();
  }
};

TEST_F(InputBoxTest, WideEnoughForItsTitleAndAnsweredAsTyped) {
  PromptRequest r;
  r.kind = PromptKind::InputBox;
  r.text = QStringLiteral("Zeit-Achsen Skalierung in sec.");
  r.title = QStringLiteral("Y-Achse (0=Autoskalierung)");
  r.defaultText = QStringLiteral("0");
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    bool looked = false;
    QTimer t;
    t.setInterval(10);
    QObject::connect(&t, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!box || looked || !box->isVisible()) return;
      looked = true;
      EXPECT_EQ(box->windowTitle(), r.title);
      // The title in an 8-point bold face (a window manager's usual) beside an icon and three
      // buttons of the bar's height.
      QFont bold = QApplication::font();
      bold.setPointSizeF(std::max(8.0, bold.pointSizeF()));
      bold.setBold(true);
      const QFontMetrics fm(bold);
      EXPECT_GE(box->width(), fm.horizontalAdvance(r.title) + 4 * fm.height())
          << box->width() << " for " << fm.horizontalAdvance(r.title);
      const auto cuts = FindCutTexts(box);
      EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
      auto* edit = box->findChild<QLineEdit*>();
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->text(), "0");
      edit->setText(QStringLiteral("12,5"));
      accept ? box->accept() : box->reject();
    });
    t.start();
    const PromptAnswer a = AskPrompt(r);
    EXPECT_TRUE(looked);
    EXPECT_EQ(a.accepted, accept);
    EXPECT_EQ(a.text, accept ? QStringLiteral("12,5") : QString());
  }
}
}  // namespace
