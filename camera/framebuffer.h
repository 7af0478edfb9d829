#pragma once
// A camera frame as the evaluation reads it: 320 x 240 pixels, three bytes a pixel in the
// order blue, green, red, rows from the bottom line of the picture upwards, 960 bytes a row.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <vector>

using FrameBuffer = std::vector<uint8_t>;

constexpr int kFrameBufferWidth = 320;
constexpr int kFrameBufferHeight = 240;
constexpr int kFrameBufferStride = 3 * kFrameBufferWidth;
constexpr size_t kFrameBufferBytes = static_cast<size_t>(kFrameBufferStride) * kFrameBufferHeight;

// Fills buffer from the picture, scaled to 320 x 240 first when it has another size. False
// (buffer emptied) for a null picture.
bool ImageToFrameBuffer(const QImage& image, FrameBuffer& buffer);
