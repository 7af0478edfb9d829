// The real sound player: its effect belongs to the application, so that it is gone before the
// multimedia library's globals at the program's exit.
#include <QCoreApplication>
#include <QObjectList>
#include <QTest>

#include "core/media.h"
#include "core/paths.h"
#include "testsupport.h"
#include "ui/soundplayer.h"

TEST(SoundPlayer, TheEffectIsOwnedByTheApplication) {
  InstallSoundPlayer();
  SetSoundOutputCheck([] { return true; });  // the effect is made whether or not a card is there
  auto owned = [] {
    QObjectList effects;
    for (QObject* child : qApp->children())
      if (child->inherits("QSoundEffect")) effects << child;
    return effects;
  };
  // Deleted once its sample is loaded: one dropped mid-load stays with the multimedia
  // library's loader, which the leak check of the sanitizer build would count.
  auto loaded = [&owned] {
    constexpr int kLoading = 1;  // QSoundEffect::Loading
    for (QObject* e : owned())
      if (!QTest::qWaitFor([e] { return e->property("status").toInt() != kLoading; }, 5000))
        return false;
    return true;
  };
  ASSERT_TRUE(owned().isEmpty());
  EXPECT_FALSE(CurrentSoundBackend().play(ProgramFolder() + QStringLiteral("/keine.wav")));
  EXPECT_TRUE(CurrentSoundBackend().play(ProgramFolder() + QStringLiteral("/beep.wav")));
  EXPECT_TRUE(CurrentSoundBackend().play(ProgramFolder() + QStringLiteral("/start.wav")));
  EXPECT_EQ(owned().size(), 1);  // one effect, reused
  EXPECT_TRUE(loaded());
  qDeleteAll(owned());
  EXPECT_TRUE(CurrentSoundBackend().play(ProgramFolder() + QStringLiteral("/beep.wav")));
  EXPECT_EQ(owned().size(), 1);  // a deleted effect is made again, not used after its end
  EXPECT_TRUE(loaded());
  qDeleteAll(owned());
  SetSoundPlayer(nullptr);
  SetSoundOutputCheck({});
}

namespace {
QStringList gMessages;
void Collect(QtMsgType, const QMessageLogContext&, const QString& text) { gMessages << text; }
}  // namespace

// Five races play about a hundred sounds: a machine without a sound output hears of it once.
TEST(SoundPlayer, NoOutputIsToldOnceNotPerSound) {
  InstallSoundPlayer();
  bool present = false;
  SetSoundOutputCheck([&present] { return present; });
  gMessages.clear();
  const QtMessageHandler before = qInstallMessageHandler(Collect);
  const QString beep = ProgramFolder() + QStringLiteral("/beep.wav");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(CurrentSoundBackend().play(beep));
  QCoreApplication::processEvents();
  qInstallMessageHandler(before);
  EXPECT_EQ(gMessages.size(), 1) << gMessages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(gMessages.value(0), "Keine Tonausgabe gefunden: die Töne des Programms bleiben stumm.");
  for (QObject* child : qApp->children()) EXPECT_FALSE(child->inherits("QSoundEffect"));

  // An output that comes later plays again.
  present = true;
  EXPECT_TRUE(CurrentSoundBackend().play(beep));
  for (QObject* child : qApp->children())
    if (child->inherits("QSoundEffect"))
      // Deleted mid-load, the loader would keep the effect: wait until it has loaded.
      (void)QTest::qWaitFor([child] { return child->property("status").toInt() != 1; }, 5000);
  for (QObject* child : qApp->children())
    if (child->inherits("QSoundEffect")) delete child;
  SetSoundPlayer(nullptr);
  SetSoundOutputCheck({});
}
