/*
 * Maps item names to handlers that take an index: a handler without one is wrapped to ignore it,
 * and binding an empty handler unbinds the name.
 */
#include "platform/MenuHandlerTable.h"

void MenuHandlerTable::Bind(const std::string& name, std::function<bool()> handler) {
  if (!handler) {
    handlers_.erase(name);
    return;
  }
  handlers_[name] = [h = std::move(handler)](int) { return h(); };
}

void MenuHandlerTable::Bind(const std::string& name, std::function<bool(int)> handler) {
  if (!handler) {
    handlers_.erase(name);
    return;
  }
  handlers_[name] = std::move(handler);
}

bool MenuHandlerTable::Call(const std::string& name, int index) const {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return false;
  auto handler = it->second;  // the handler may rebind its own name
  return handler(index);
}
