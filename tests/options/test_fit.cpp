// Every text of the options window fits its room on each of its six pages.
#include <QToolButton>
#include <memory>

#include "core/settings.h"
#include "options/optionswindow.h"
#include "tests/options/optionstest.h"
#include "textfit.h"

namespace {
class OptionsFitTest : public OptionsTest {};
}  // namespace

TEST_F(OptionsFitTest, EveryPageAtTwoAndEightLanes) {
  for (int lanes : {2, 8}) {
    s().iLaneCount = static_cast<int16_t>(lanes);
    s().iDisplayType = lanes == 2 ? 0 : 1;
    s().iComPort2Mode = 1;
    s().bComPort2Ready = true;
    auto w = std::make_unique<FrmOpt>();
    for (int page = 0; page < 6; ++page) {
      SCOPED_TRACE(testing::Message() << lanes << " lanes, page " << page);
      w->OptionenFraAnzeigen(page);
      const auto cuts = FindCutTextsAtSizes(w.get());
      EXPECT_TRUE(cuts.empty()) << DescribeCutTexts(cuts).toStdString();
    }
    w->hide();
  }
}
