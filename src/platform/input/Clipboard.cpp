#include "platform/input/Clipboard.h"

#include <SDL.h>

#include "platform/context/Context.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace gf::clipboard {
namespace {
struct Values {
  std::string last;
};
Values& S() { return Context::Of<Values>(); }
}  // namespace

bool Copy(const std::string& text) {
  S().last = text;
#ifdef __EMSCRIPTEN__
  // The page's clipboard takes text only close to a user's press; the press that asked for
  // this one ran in this frame.
  return EM_ASM_INT(
             {
               try {
                 if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
                 navigator.clipboard.writeText(UTF8ToString($0)).catch(function(e) { console.log("clipboard: " + e); });
                 return 1;
               } catch (e) {
                 return 0;
               }
             },
             text.c_str()) != 0;
#else
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;  // headless: nothing to paste into
  return SDL_SetClipboardText(text.c_str()) == 0;
#endif
}

const std::string& Last() { return S().last; }

}  // namespace gf::clipboard
