#pragma once
#include "escritorio.hpp"

namespace ostrel {

// Serves the packed pages under the shell's scheme; once per process.
void registrarEsquema(Escritorio& e);

// The web view with its persistent storage, the injected scripts, the bridge,
// the navigation guard and the download folder.
WebKitWebView* crearVista(Escritorio& e);

}  // namespace ostrel
