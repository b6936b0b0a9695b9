#pragma once

// Whether the image data of the PNG file open at fd inflates to no more than its header allows
// (width x height at its depth, with a filter byte a row, and a small margin). The inflation stops
// as soon as it passes that size, so a small file that stands for gigabytes costs what its header
// allows and no more. Reads with pread, leaving the file's offset where it was. A file that is
// damaged in any other way is left to the decoder: true.
bool PngDataWithinHeader(int fd);
