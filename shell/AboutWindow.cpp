/*
 * Builds the About box: two text labels placed by a small helper, an icon canvas whose picture
 * swaps while the pointer is over it, and a system badge. The free function AboutWindow hands back
 * an open box when one exists and only otherwise constructs a new one, so repeated requests do not
 * stack copies.
 */
#include "shell/AboutWindow.h"

#include "foundation/Assets.h"
#include "foundation/TargetSystemDisplay.h"
#include "platform/Canvas.h"
#include "platform/Label.h"

void AboutWindow::Layout() {
  SetTitle("RuvakiSendoruについて");
  SetSize(200, 80);
  SetFrame(ModalDialogFrame);
  SetPlacement(1);
  SetHasBackColor(true);
  SetBackColor(Color{255, 255, 255});
  SetCloseButton(false);
  SetMinimizeButton(false);
  SetMaximizeButton(false);
  SetResizeable(false);
}

void AboutWindow::CreateControls() { _CreateControls0(); }

namespace {

// Every label shares one text size, height, alignment and colour; only the name, position, width
// and text differ.
void AddLabel(Window& w, const std::string& name, int left, int top, int width,
              const std::string& text) {
  auto label = std::make_shared<Label>();
  w.AddControl(label, name);
  label->SetTextSize(12);
  label->SetBounds(left, top, width, 16);
  label->SetAlignment(TextAlign::Left);
  label->SetTextColor(Color{0, 0, 0});
  label->SetText(text);
}

}  // namespace

void AboutWindow::_CreateControls0() {
  AddLabel(*this, "AppName", 64, 24, 120, "RuvakiSendoru 10.0.0");
  AddLabel(*this, "AppCopy", 16, 56, 180, "Copyright © 2026 Quillbyte");

  auto icon = std::make_shared<Canvas>();
  AddControl(icon, "AppIcon");
  icon->SetBackdrop(IconPict());
  icon->SetBounds(16, 16, 32, 32);
  // The lambdas capture the raw canvas pointer rather than the shared_ptr, so the handlers reach
  // the canvas without holding ownership of it.
  Canvas* c = icon.get();
  icon->MouseExit = [this, c] { AppIcon_MouseExit(*c); };
  icon->MouseEnter = [this, c] { AppIcon_MouseEnter(*c); };

  auto badge = std::make_shared<TargetSystemDisplay>();
  AddControl(badge, "TheTargetSystemDisplay");
  badge->SetBounds(180, 3, 16, 8);
}

Label& AboutWindow::AppName() { return *FindControlAs<Label>("AppName"); }
Label& AboutWindow::AppCopy() { return *FindControlAs<Label>("AppCopy"); }
Canvas& AboutWindow::AppIcon() { return *FindControlAs<Canvas>("AppIcon"); }
TargetSystemDisplay& AboutWindow::TheTargetSystemDisplay() {
  // Inside the class, the member function TheTargetSystemDisplay hides the class name, so the
  // class keyword is needed to name the type.
  return *FindControlAs<class TargetSystemDisplay>("TheTargetSystemDisplay");
}

void AboutWindow::AppIcon_MouseExit(Canvas& c) { c.SetBackdrop(IconPict()); }

// Entering shows the second picture and MouseExit puts IconPict back, so the icon differs only
// while the pointer is over it.
void AboutWindow::AppIcon_MouseEnter(Canvas& c) { c.SetBackdrop(QuillbytePict()); }

bool AboutWindow::Event_KeyDown(const std::string&) {
  Close();
  return false;
}

bool AboutWindow::Event_MouseDown(int, int) {
  Close();
  return false;
}

std::shared_ptr<class AboutWindow> AboutWindow() {
  // The class keyword is needed here because this function's own name hides the class.
  if (auto open = FindOpenWindow<class AboutWindow>()) return open;
  auto w = std::make_shared<class AboutWindow>();
  w->Construct();
  return w;
}
