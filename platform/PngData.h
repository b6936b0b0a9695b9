#pragma once

class QImage;

// The picture in the PNG file open at fd, read from the file's start whatever the descriptor's
// offset, decoded by libpng as its data is read, every kind of PNG as RGB: Format_RGB888 when it
// has no transparency, Format_RGBA8888 (not premultiplied) when it has, or Format_RGBX64 and
// Format_RGBA64 at 16 bits a sample. Null when the file is damaged or ends early, when its header
// gives a side of 0 or above maxSide, or when its image data inflates past the size its header
// gives (every row of every interlace pass with its filter byte, and 1 KiB).
// Only the chunks that make the pixels (header, palette, transparency, image data, end) are read;
// any other, text, colour profile or private, is passed over unread, however long. Besides the
// picture, the reading holds 64 KiB of the file, or one of those chunks whole where it is longer
// (no longer than the file). The rows are inflated once, and nothing past the last of them but
// what tells that the data goes on; only then is the rest counted, no further than that size.
QImage ReadPng(int fd, int maxSide);
