#pragma once
// Where the race screen asks for a lane's driver and car picture: the registers' SetFahrerBild
// and SetCarBild, which app/ plugs in. The default has no pictures.
#include <QString>
#include <cstdint>

class PictureLookup {
 public:
  virtual ~PictureLookup() = default;
  // The picture file of a driver or car ("" for none or a missing file).
  virtual QString SetFahrerBild(const QString& sName, int32_t iIDNUM) {
    (void)sName;
    (void)iIDNUM;
    return {};
  }
  virtual QString SetCarBild(const QString& sName, int32_t iIDNUM) {
    (void)sName;
    (void)iIDNUM;
    return {};
  }
};

// nullptr puts the default back.
void SetPictureLookup(PictureLookup* p);
PictureLookup& Pictures();
