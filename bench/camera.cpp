// The camera's pixel-change test on one 320 x 240 frame with both lanes (it must stay below
// 1 ms: it runs every 10 ms on the user-interface thread), and beside it the conversion of the
// camera's picture into the frame buffer.
#include <benchmark/benchmark.h>

#include <QImage>

#include "camera/camrecords.h"
#include "camera/framebuffer.h"
#include "camera/pixel.h"

namespace {

class QuietEvents final : public CameraEvents {
 public:
  void LapEvent(int16_t) override {}
  void LaneSound(int16_t) override {}
};

QImage Picture(int width, int height, int seed) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < width; ++x)
      line[x] = qRgb((x * 7 + seed) & 255, (y * 3 + seed) & 255, (x ^ y) & 255);
  }
  return img;
}

// Two pictures in turn, so every band pixel changes and both lanes fire on every frame.
void BM_PixelBothLanes(benchmark::State& state) {
  InitCameraTables();
  gCamThresholdPercent = 40;
  FrameBuffer frames[2];
  ImageToFrameBuffer(Picture(320, 240, 0), frames[0]);
  ImageToFrameBuffer(Picture(320, 240, 128), frames[1]);
  CameraPanelModel panel;
  panel.bNoDisplay = true;
  panel.bVisible = true;
  QuietEvents events;
  int i = 0;
  for (auto _ : state) {
    Pixel(&frames[i], panel, events);
    i ^= 1;
  }
}
BENCHMARK(BM_PixelBothLanes)->Unit(benchmark::kMicrosecond);

void BM_ConvertPicture(benchmark::State& state) {
  const QImage img = Picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 5);
  FrameBuffer buffer;
  for (auto _ : state) {
    ImageToFrameBuffer(img, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_ConvertPicture)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);

}  // namespace
