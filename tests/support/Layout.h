#pragma once
// A window's layout as a player sees it, checked by what must hold rather than by where each
// control sits.
#include <string>
#include <vector>

#include "platform/Control.h"
#include "platform/Rectangle.h"
#include "platform/Window.h"

struct Box {
  int left, top, right, bottom;
};

inline Box BoxOf(const Control& c) {
  return {c.Left(), c.Top(), c.Left() + c.Width(), c.Top() + c.Height()};
}

// What a player takes for the control itself: a rectangle, drawn beneath the rest, is what its
// border frames, which another control may cover.
inline Box InnerBoxOf(const Control& c) {
  Box b = BoxOf(c);
  if (const auto* frame = dynamic_cast<const Rectangle*>(&c)) {
    const int border = frame->BorderWidth();
    b = {b.left + border, b.top + border, b.right - border, b.bottom - border};
  }
  return b;
}

// What is wrong with the window's layout: a control with a size that reaches outside the window's
// content area, a control outside the control that holds it, or two controls that overlap where
// neither holds the other, by what a player takes for each control (InnerBoxOf). Empty when
// nothing is.
inline std::vector<std::string> LayoutFaults(const Window& w) {
  std::vector<std::string> faults;
  std::vector<const Control*> shown;
  for (int i = 0; i < w.ControlCount(); ++i) {
    const Control* c = w.ControlAt(i);
    if (c->Width() > 0 && c->Height() > 0) shown.push_back(c);
  }
  auto name = [](const Control* c) {
    return c->Name + (c->Index >= 0 ? "(" + std::to_string(c->Index) + ")" : "");
  };
  auto within = [](const Box& in, const Box& out) {
    return in.left >= out.left && in.top >= out.top && in.right <= out.right &&
           in.bottom <= out.bottom;
  };
  for (const Control* c : shown) {
    if (!within(BoxOf(*c), {0, 0, w.Width(), w.Height()}))
      faults.push_back(name(c) + " reaches outside the window");
    if (c->Container() && !within(BoxOf(*c), BoxOf(*c->Container())))
      faults.push_back(name(c) + " reaches outside " + name(c->Container()));
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const Control *a = shown[i], *b = shown[j];
      if (a->Container() == b || b->Container() == a) continue;
      const Box p = InnerBoxOf(*a), q = InnerBoxOf(*b);
      if (p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom)
        faults.push_back(name(a) + " overlaps " + name(b));
    }
  }
  return faults;
}
