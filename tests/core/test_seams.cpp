/*
 * Exercises the points where the program meets the user and the machine: message boxes, input
 * boxes, sound, speech and random numbers. The fixture's prompts, sound and speech objects take
 * the calls and record them. A test queues its answers first, calls the ordinary function, then
 * compares the result with the record. Queued answers are used in order, so whatever a call needs
 * must be queued before it.
 */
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
  // With false the box counts as cancelled, so the caller gets an empty string although "egal" was
  // queued.
  prompts->answerText("egal", false);
  EXPECT_EQ(InputBox("Strafrunden?"), "");
  EXPECT_EQ(prompts->texts(),
            (QStringList{"Rennen abbrechen?", "x", "Strafrunden?", "Strafrunden?"}));
}

// Escape or the close box never picks an answer that could throw results away: a question
// with "Abbrechen" takes it as "Abbrechen", a Yes/No question waits for its answer.
TEST_F(SeamTest, ADismissIsTheQuestionsCancelOrNothingForYesNo) {
  struct Case {
    PromptKind kind;
    int style;
    int dismissed;  // -1: the question waits
  };
  // The buttons decide the outcome, not the icon or the default button: YesNo waits with or
  // without DefaultButton2. In the same way MsgBox2 style 36, which is 32 + 4, waits like plain 4.
  const Case cases[] = {
      {PromptKind::MsgBox, vb::OKOnly | vb::Critical, vb::OK},
      {PromptKind::MsgBox, vb::OKCancel, vb::Cancel},
      {PromptKind::MsgBox, vb::AbortRetryIgnore, vb::Abort},
      {PromptKind::MsgBox, vb::YesNoCancel | vb::Question, vb::Cancel},
      {PromptKind::MsgBox, vb::YesNo | vb::Question, -1},
      {PromptKind::MsgBox, vb::YesNo | vb::Question | vb::DefaultButton2, -1},
      {PromptKind::MsgBox, vb::RetryCancel | vb::Exclamation, vb::Cancel},
      {PromptKind::MsgBox2, 64, 1},
      {PromptKind::MsgBox2, 1, 2},
      {PromptKind::MsgBox2, 2, 2},
      {PromptKind::MsgBox2, 3, 2},
      {PromptKind::MsgBox2, 4, -1},
      {PromptKind::MsgBox2, 36, -1},
      {PromptKind::MsgBox2, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " style " << c.style);
    PromptRequest r;
    r.kind = c.kind;
    r.style = c.style;
    const std::optional<int> d = DismissAnswer(r);
    EXPECT_EQ(d.value_or(-1), c.dismissed);
    // Scripted: Escape, then (for a question that waited) "Nein".
    prompts->clear();
    // The real answer is queued behind the dismiss to tell the outcomes apart: a dismissed
    // question leaves it pending, a waiting one passes over the dismiss and uses it up.
    prompts->dismiss();
    prompts->answer(c.kind == PromptKind::MsgBox ? vb::No : 0);
    const int answer = AskPrompt(r).result;
    if (c.dismissed < 0) {
      EXPECT_EQ(answer, c.kind == PromptKind::MsgBox ? vb::No : 0);
      // One ignored dismiss is expected in each waiting case, so the count must not carry over
      // between cases.
      EXPECT_EQ(prompts->ignoredDismisses(), 1);
    } else {
      EXPECT_EQ(answer, c.dismissed);
      EXPECT_EQ(prompts->pending(), 1u);
    }
  }
  // A dialog dismissed is cancelled.
  prompts->clear();
  prompts->dismiss();
  prompts->answerText("12");
  EXPECT_EQ(InputBox("Strafrunden?"), "");
  EXPECT_EQ(prompts->pending(), 1u);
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
  // The three scripted values are used up here, so these draws come from the generator. The range
  // excludes 1.0.
  for (int i = 0; i < 1000; ++i) {
    const double r = Rnd();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
}
