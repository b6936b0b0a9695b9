#pragma once
#include <functional>
#include <map>
#include <string>

// Menu handlers bound by item name, as a window and the application keep them. A handler answers
// true when it has handled the choice; the items of one group share a name and get their index.
class MenuHandlerTable {
 public:
  void Bind(const std::string& name, std::function<bool()> handler);  // empty unbinds
  void Bind(const std::string& name, std::function<bool(int)> handler);
  // False when nothing is bound to name.
  bool Call(const std::string& name, int index) const;

 private:
  std::map<std::string, std::function<bool(int)>> handlers_;
};
