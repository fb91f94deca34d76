/*
 * Asks the browser page or SDL, depending on the build, for the player's languages and turns
 * either answer into one list of strings, in the order given.
 */
#include "platform/input/Locale.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <cstdlib>
#endif

namespace gf::input {

#ifdef __EMSCRIPTEN__
// The page's own list, read directly: it is what the browser's language settings say.
EM_JS(char*, gf_navigator_languages, (), {
  var list = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language || ""];
  var text = Array.prototype.join.call(list, ",");
  var size = lengthBytesUTF8(text) + 1;
  var out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
#endif

std::vector<std::string> PreferredLocales() {
  std::vector<std::string> out;
#ifdef __EMSCRIPTEN__
  char* list = gf_navigator_languages();
  std::string all = list ? list : "";
  // The script took this buffer with _malloc, so it is freed here, once copied.
  std::free(list);
  size_t start = 0;
  // "de-DE,ru" (size 8) is cut at 5 and 8, then start is 9 and the loop ends.
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    // An empty piece is skipped, so empty text yields an empty list.
    if (comma > start) out.push_back(all.substr(start, comma - start));
    start = comma + 1;
  }
#else
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // SDL ends the array with an entry whose language is null; a null country leaves the language
    // alone.
    for (SDL_Locale* l = locales; l->language; ++l)
      out.push_back(l->country ? std::string(l->language) + "-" + l->country : std::string(l->language));
    SDL_free(locales);
  }
#endif
  return out;
}

}  // namespace gf::input
