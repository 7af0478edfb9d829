#include "camera/framebuffer.h"

#include <cstring>

bool ImageToFrameBuffer(const QImage& image, FrameBuffer& buffer) {
  if (image.isNull()) {
    buffer.clear();
    return false;
  }
  QImage bgr = image.size() == QSize(kFrameBufferWidth, kFrameBufferHeight)
                   ? image
                   : image.scaled(kFrameBufferWidth, kFrameBufferHeight, Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
  if (bgr.format() != QImage::Format_BGR888) bgr = bgr.convertToFormat(QImage::Format_BGR888);
  buffer.resize(kFrameBufferBytes);
  // The picture's top line is the buffer's last row.
  for (int line = 0; line < kFrameBufferHeight; ++line)
    std::memcpy(
        buffer.data() + static_cast<size_t>(kFrameBufferHeight - 1 - line) * kFrameBufferStride,
        bgr.constScanLine(line), kFrameBufferStride);
  return true;
}
