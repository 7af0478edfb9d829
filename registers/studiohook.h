#pragma once
// The photo studio as the driver window opens it: modally, from its "Foto Studio" button and
// from the picture choice of a picture cell. The studio plugs itself in; without one the
// driver window's studio button and the studio question do nothing.
#include <QString>

class PhotoStudioHook {
 public:
  virtual ~PhotoStudioHook() = default;
  // Shows the studio modally and returns when it is closed.
  virtual void ShowModal() = 0;
  // The picture file of the last save (sDriverPicFileNamePS).
  virtual QString sDriverPicFileNamePS() const = 0;
  // True when the studio saved, or kept an existing file, during the showing just ended.
  virtual bool NewPictureThisShowing() const = 0;
};

void SetPhotoStudio(PhotoStudioHook* studio);
PhotoStudioHook* PhotoStudio();
