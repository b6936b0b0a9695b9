#pragma once
#include <string>

// The reason for a system error number, as a sentence of the interface (Japanese, never the
// system's English text). An error without a reason of its own gets a general one that ends with
// the number, as "（エラー 9）".
std::string ErrorReason(int error);
