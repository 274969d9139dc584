// A button action that opens a web address with the platform's handler.
#pragma once

#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

namespace rf {

class URLButton : public Behaviour {
 public:
  std::string url;  // scene value: the address to open

  // For a control to bind. Only http and https addresses are opened; the opener refuses and
  // logs anything else.
  void Click();
};

// Binds `button` to `action`: pressing it calls Click() while the action's object exists.
void BindUrlButton(Button& button, URLButton& action);

}  // namespace rf
