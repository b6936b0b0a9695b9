#pragma once
#include <functional>
#include <string>

#include "platform/Color.h"
#include "platform/Picture.h"

class QImage;

// A drawing context onto a picture or onto a control's surface. Drawing a nil picture does
// nothing. Text size is in pixels; strings are UTF-8.
class Graphics {
 public:
  // target is not owned; changed (may be empty) runs after every drawing call, prepare (may be
  // empty) before every call that paints on the target's pixels: a target whose owner keeps it
  // blank until it is drawn on gets its white there.
  explicit Graphics(QImage* target, std::function<void()> changed = {},
                    std::function<void()> prepare = {});

  int Width() const;
  int Height() const;

  Color ForeColor;
  int TextSize = 12;
  bool Bold = false;
  std::string TextFont;         // empty: the default font (a Japanese Gothic face)
  bool UseOldRenderer = false;  // the older renderer: no anti-aliasing

  // The whole picture at (x, y), unscaled. An opaque picture that covers the whole target exactly
  // becomes its content, shared until either of them is drawn on.
  void DrawPicture(const PicturePtr& p, int x, int y);
  // The source rectangle (sx, sy, sw, sh) of p into (x, y, w, h).
  void DrawPicture(const PicturePtr& p, int x, int y, int w, int h, int sx, int sy, int sw, int sh);
  void FillRect(int x, int y, int w, int h);
  void DrawRect(int x, int y, int w, int h);
  void ClearRect(int x, int y, int w, int h);  // back to white
  // Text with its baseline at y, starting at x.
  void DrawString(const std::string& text, int x, int y);
  double StringWidth(const std::string& text);
  int TextHeight();
  int TextAscent();

  void Retarget(QImage* target) { target_ = target; }

 private:
  QImage* target_;
  std::function<void()> changed_;
  std::function<void()> prepare_;
};
