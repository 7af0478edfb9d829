#include <gtest/gtest.h>

#include "core/media.h"
#include "core/prompt.h"
#include "core/random.h"
#include "testsupport.h"

class SeamTest : public TalmekoTest {};

TEST_F(SeamTest, PromptsAnswerFromTheScriptAndRecordTheQuestion) {
  prompts->answer(vb::No);
  EXPECT_EQ(MsgBox("Rennen abbrechen?", vb::YesNo | vb::Question, "Frage"), vb::No);
  ASSERT_EQ(prompts->asked().size(), 1u);
  EXPECT_EQ(prompts->asked()[0].text, "Rennen abbrechen?");
  EXPECT_EQ(prompts->asked()[0].title, "Frage");
  EXPECT_EQ(prompts->asked()[0].style, vb::YesNo | vb::Question);
  // An empty script answers with the first button, and the program's title stands in.
  EXPECT_EQ(MsgBox("x", vb::YesNoCancel), vb::Yes);
  EXPECT_EQ(prompts->asked()[1].title, "Talmeko");
  prompts->answerText("12");
  EXPECT_EQ(InputBox("Strafrunden?"), "12");
  prompts->answerText("egal", false);
  EXPECT_EQ(InputBox("Strafrunden?"), "");
  EXPECT_EQ(prompts->texts(),
            (QStringList{"Rennen abbrechen?", "x", "Strafrunden?", "Strafrunden?"}));
}

TEST_F(SeamTest, SoundAndSpeechAreRecorded) {
  EXPECT_TRUE(CurrentSoundBackend().play("/x/start.wav"));
  CurrentSpeechBackend().say("Start!");
  EXPECT_EQ(sound->played, QStringList{"/x/start.wav"});
  EXPECT_EQ(speech->spoken, QStringList{"Start!"});
}

TEST_F(SeamTest, RandomFollowsTheScriptThenTheGenerator) {
  ScriptRandom({0.0, 0.999, 0.5});
  EXPECT_EQ(Rnd(), 0.0);
  EXPECT_EQ(Rnd(), 0.999);
  EXPECT_EQ(Rnd(), 0.5);
  for (int i = 0; i < 1000; ++i) {
    const double r = Rnd();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}
