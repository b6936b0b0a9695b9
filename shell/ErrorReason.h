#pragma once
#include <string>

// The reason for a system error number, as a sentence of the interface.
std::string ErrorReason(int error);
