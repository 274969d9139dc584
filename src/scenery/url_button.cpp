// The link button.
#include "scenery/url_button.h"
#include "platform/services.h"

namespace rf {

// Hands the url to the scene's UrlOpener, if there is one.
void URLButton::Click() {
  if (UrlOpener* opener = scene().services().urlOpener.get())
    opener->Open(url);
}

void BindUrlButton(Button& button, URLButton& action) {
  // Captures a Ref because the plain reference would dangle once the action is destroyed.
  button.onClick = [ref = Ref<URLButton>(&action)] {
    if (URLButton* live = ref.Get())
      live->Click();
  };
}

}  // namespace rf
