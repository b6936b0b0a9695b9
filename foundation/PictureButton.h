#pragma once
#include <functional>
#include <string>

#include "platform/Canvas.h"

// A push button drawn from pictures: enabled, pushed and disabled. It shows pushed only while a
// press that began on its hot area is over the hot area, and raises Action when such a press is
// released pushed. A 1-bit mask (black = hot) can limit the hot area; a hover cursor is shown over
// the enabled button. The backdrop set before Open becomes all three pictures; the owner sets the
// others when SetUp is raised.
class PictureButton : public Canvas {
 public:
  PictureButton() = default;

  void Event_MouseExit() override;
  void Event_MouseMove(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_MouseUp(int x, int y) override;
  bool Event_MouseDown(int x, int y) override;
  void Event_Paint(::Graphics& g) override;
  void Event_Open() override;
  virtual void ButtonEnable();
  virtual void ButtonDisable();
  virtual void SetPictureOnEnabled(PicturePtr p);
  virtual void SetPictureOnDisabled(PicturePtr p);
  virtual void SetPictureOnPushed(PicturePtr p);
  virtual void SetMask(const PicturePtr& p);
  virtual std::string VersionInfo();
  virtual void SetCursor(MouseCursorPtr c);

 protected:
  virtual void CursorUpdate();

 public:
  virtual void SetSelfDisable(bool b);
  virtual bool RefButtonEnable();

  std::function<void(PictureButton& sender)> Action;
  std::function<void(PictureButton& sender)> SetUp;
  std::function<void(PictureButton& sender)> MouseIn;
  std::function<void(PictureButton& sender)> MouseOut;

 protected:
  PicturePtr PictureOnEnabled;
  PicturePtr PictureOnPushed;
  PicturePtr PictureOnDisabled;
  bool ButtonEnabled = false;
  bool ButtonPushed = false;
  PicturePtr MaskPicture;
  MouseCursorPtr ButtonCursor;
  bool CursorOn = false;
  bool SelfDisableMode = false;
  bool ButtonActive = false;

 private:
  bool IsHot(int x, int y) const;
};
