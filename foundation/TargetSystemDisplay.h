#pragma once
#include <string>

#include "platform/Canvas.h"

// A badge: the 16 x 8 region at (0, 32) of TargetSystemPict, drawn at the control's top left.
class TargetSystemDisplay : public Canvas {
 public:
  TargetSystemDisplay() = default;

  void Event_Paint(::Graphics& g) override;
  virtual std::string VersionInfo();
};
