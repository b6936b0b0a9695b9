/*
 * A button drawn from three pictures (enabled, pushed, disabled), with an optional mask that
 * limits where it reacts. A press starts in Event_MouseDown on a hot point, and Event_MouseDrag
 * tracks whether the pointer is still on one. Event_MouseUp fires Action only if it is.
 * ButtonActive marks a press under way. CursorUpdate handles the button cursor and
 * MouseIn/MouseOut, and mouse moves run it only while no button is down.
 */
#include "foundation/PictureButton.h"

#include <algorithm>

void PictureButton::Event_MouseExit() {
  if (ButtonActive && CursorOn) {
    SetMouseCursor(nullptr);
    if (MouseOut) MouseOut(*this);
    CursorOn = false;
  }
}

void PictureButton::Event_MouseMove(int, int) {
  if (!SystemMouseDown()) CursorUpdate();
}

void PictureButton::Event_MouseDrag(int x, int y) {
  if (!ButtonActive) return;
  const bool inside = x >= 0 && x < Width() && y >= 0 && y < Height() && IsHot(x, y);
  if (inside && !ButtonPushed) {
    ButtonPushed = true;
    Refresh(false);
  } else if (!inside && ButtonPushed) {
    ButtonPushed = false;
    Refresh(false);
  }
}

void PictureButton::Event_MouseUp(int, int) {
  if (ButtonActive) {
    if (ButtonPushed) {
      ButtonPushed = false;
      // Disabling before Action lets the handler enable the button again.
      if (SelfDisableMode) ButtonEnabled = false;
      Refresh(false);
      if (Action) Action(*this);
    }
    ButtonActive = false;
  }
  CursorUpdate();
}

// A disabled button declines the press. Otherwise the method returns true even off the hot area,
// so the rest of the press comes here, but it is not tracked.
bool PictureButton::Event_MouseDown(int x, int y) {
  if (!ButtonEnabled) return false;
  if (IsHot(x, y)) {
    ButtonPushed = true;
    ButtonActive = true;
    Refresh(false);
  }
  return true;
}

void PictureButton::Event_Paint(::Graphics&) {
  const PicturePtr& p = !ButtonEnabled ? PictureOnDisabled
                        : ButtonPushed ? PictureOnPushed
                                       : PictureOnEnabled;
  Graphics().DrawPicture(p, 0, 0);
}

// The layout's backdrop becomes all three pictures and is then cleared, so that Event_Paint alone
// draws. SetUp runs last and may replace the pictures, the mask and the cursor.
void PictureButton::Event_Open() {
  PictureOnEnabled = Backdrop();
  PictureOnPushed = Backdrop();
  PictureOnDisabled = Backdrop();
  SetBackdrop(nullptr);
  MaskPicture = nullptr;
  ButtonCursor = nullptr;
  SelfDisableMode = false;
  ButtonEnabled = true;
  ButtonPushed = false;
  ButtonActive = false;
  CursorOn = false;
  if (SetUp) SetUp(*this);
}

void PictureButton::ButtonEnable() {
  ButtonEnabled = true;
  Refresh(false);
  CursorUpdate();
}

void PictureButton::ButtonDisable() {
  ButtonEnabled = false;
  Refresh(false);
  CursorUpdate();
}

void PictureButton::SetPictureOnEnabled(PicturePtr p) { PictureOnEnabled = std::move(p); }

void PictureButton::SetPictureOnDisabled(PicturePtr p) { PictureOnDisabled = std::move(p); }

void PictureButton::SetPictureOnPushed(PicturePtr p) { PictureOnPushed = std::move(p); }

// The mask is a copy of p drawn into a new picture of p's size. A null p keeps the old mask.
void PictureButton::SetMask(const PicturePtr& p) {
  if (!p) return;
  auto mask = std::make_shared<Picture>(p->Width(), p->Height(), 1);
  mask->Graphics().UseOldRenderer = true;
  mask->Graphics().DrawPicture(p, 0, 0);
  MaskPicture = mask;
}

std::string PictureButton::VersionInfo() { return "2012-04-28,1"; }

void PictureButton::SetCursor(MouseCursorPtr c) { ButtonCursor = std::move(c); }

// The mouse position is made control-relative by subtracting Left and Top, and only an exactly
// black mask pixel wants the cursor. The cursor is set, and MouseIn or MouseOut raised, only when
// that want changes.
void PictureButton::CursorUpdate() {
  bool wanted = ButtonCursor && ButtonEnabled;
  if (wanted && MaskPicture) {
    const int x = MouseX() - Left();
    const int y = MouseY() - Top();
    wanted = x >= 0 && x < Width() && y >= 0 && y < Height() &&
             MaskPicture->Pixel(x, y) == Color(0, 0, 0);
  }
  if (wanted && !CursorOn) {
    SetMouseCursor(ButtonCursor);
    if (MouseIn) MouseIn(*this);
    CursorOn = true;
  } else if (!wanted && CursorOn) {
    SetMouseCursor(nullptr);
    if (MouseOut) MouseOut(*this);
    CursorOn = false;
  }
}

void PictureButton::SetSelfDisable(bool b) { SelfDisableMode = b; }

bool PictureButton::RefButtonEnable() { return ButtonEnabled; }

// A point is hot where the brightest channel is below half. For example, (100, 200, 50) gives 200
// / 255 ≈ 0.78, which is not hot. Without a mask every point is hot.
bool PictureButton::IsHot(int x, int y) const {
  if (!MaskPicture) return true;
  const Color c = MaskPicture->Pixel(x, y);
  return std::max({c.r, c.g, c.b}) / 255.0 < 0.5;
}
