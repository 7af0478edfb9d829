#pragma once
// The reporter on screen: a small frameless window that stays on top, with the character's
// picture, a speech balloon with the words being said, and animations that change the picture
// for a moment. Its context menu "Ausblenden" hides it as the user's own hiding.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/clock.h"
#include "reporter/character.h"

class QMenu;

// Why the panel was hidden, as the host tells it apart.
constexpr int kHiddenByProgram = 3;
constexpr int kHiddenByUserMenu = 7;

class ReporterPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 240;
  static constexpr int kAnimationMs = 1500;

  explicit ReporterPanel(QWidget* parent = nullptr);
  ~ReporterPanel() override;

  void setCharacter(const ReporterCharacter& character);
  void setBalloonText(const QString& text);
  QString balloonText() const { return balloon_; }
  // Shows the animation's picture for a moment; false when the character has no such animation.
  bool playAnimation(const QString& name);
  void stopAnimation();
  QString currentAnimation() const { return animation_; }
  // Hides the panel as the program does (cause kHiddenByProgram).
  void hideByProgram();
  // The context menu's "Ausblenden".
  void hideByUser();
  // Stands beside the main window (ReporterPanelBeside).
  void placeBeside(const QWidget* mainWindow);
  // The context menu as it opens on a right click (built anew each time).
  QMenu* buildContextMenu();

  std::function<void()> onShown;
  std::function<void(int cause)> onHidden;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The balloon's words in a font fitted to the room above the picture.
  void placeBalloon();

  QPixmap rest_;
  QPixmap shown_;
  ReporterCharacter character_;
  QString balloon_;
  class QLabel* lblBalloon_ = nullptr;
  QString animation_;
  int hideCause_ = kHiddenByProgram;
  ProgramTimer animationTimer_;
};
