// Ostrel Brincamo's desktop shell: one window showing the program's pages.
#include "clave.hpp"
#include "configuracion.hpp"
#include "escritorio.hpp"
#include "guiones.hpp"
#include "politica.hpp"
#include "renderizador.hpp"
#include "tabla.hpp"

#include <iostream>
#include <string>
#include <vector>

namespace {

int fallo(std::string_view motivo) {
    std::cerr << "no se pudo abrir " << ostrel::config::NOMBRE << ": " << motivo << "\n";
    return 1;
}

// The bridge's channel carries this start's key; its hash is known only now.
std::string conClave(std::string_view plantilla, const std::string& clave) {
    std::string guion(plantilla);
    guion.replace(guion.find("@CLAVE@"), 7, clave);
    return guion;
}

// WebKit opens a remote inspector on any address these name, and whoever can
// set the environment would then run script in the pages, the bridge's key at
// hand. WebKit reads them when it starts, so they go before anything else.
void sinInspectorRemoto() {
    for (const char* variable : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"}) g_unsetenv(variable);
}

}  // namespace

int main() {
    using namespace ostrel;

    // 1. A display to show the window on, no remote inspector, and the
    //    renderer that draws fastest on this machine.
    sinInspectorRemoto();
    if (!gtk_init_check()) return fallo("no hay pantalla disponible");
    const bool componer = elegirRenderizador();

    // 2. This start's invoke key, from the system's entropy source.
    std::string error;
    auto clave = nuevaClave(error);
    if (!clave) return fallo("no se pudo sacar la clave de arranque: " + error);

    // 3. The pages, the bridge and the policy they are served with.
    Escritorio e;
    e.tabla = tablaDePaginas();
    e.componer = componer;
    e.clave = *clave;
    e.canal = conClave(guiones::CANAL, e.clave);
    std::vector<std::string> huellas(std::begin(guiones::HUELLAS), std::end(guiones::HUELLAS));
    huellas.push_back(fuenteHash(e.canal));
    e.politica = politicaServida(config::POLITICA, huellas);

    // 4. The main page starts loading now: its web process is the longest part
    //    of a start and needs no window to get going.
    empezarCarga(e);

#ifdef OSTREL_SONDA
    instalarSonda(e);
#endif

    // 5. The window, its menu and the event loop, until the window is closed.
    return ejecutar(e);
}
