/*
 * Checks the shell's decisions by calling their functions directly, with no window opened and no
 * page loaded. Many tests run a table of cases through one function and print the input beside a
 * failed row, so a new rule can be added as a row. The packing tests compare linked tables with
 * directories named by build macros, and one memory test reads a process tree it writes to the
 * temporary folder. No test needs state left by another, so their order does not matter.
 */
#include "activacion.hpp"
#include "clave.hpp"
#include "configuracion.hpp"
#include "descargas.hpp"
#include "guiones.hpp"
#include "memoria.hpp"
#include "menu.hpp"
#include "permisos.hpp"
#include "politica.hpp"
#include "recursos.hpp"
#include "renderizador.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace ostrel {
Tabla tablaDeFixtura();
Tabla tablaDePaginas();
}  // namespace ostrel

using namespace ostrel;
namespace fs = std::filesystem;

// ---- asset paths -------------------------------------------------------------------

TEST(Rutas, CadaDireccionDaSuRecurso) {
    struct Caso {
        const char* direccion;
        const char* ruta;
    };
    // /reservar ends at its folder's index, /vuelta at vuelta.html, and what matches nothing falls
    // back to the main page. Query and fragment are cut off before the lookup, so
    // /?/scripts/app.js asks for / and not for the script.
    const Caso casos[] = {
        {"ostrel://brin/", "/index.html"},
        {"ostrel://brin", "/index.html"},
        {"ostrel://brin/index.html#/caja", "/index.html"},
        {"ostrel://brin/reservar/", "/reservar/index.html"},
        {"ostrel://brin/reservar", "/reservar/index.html"},
        {"ostrel://brin/reservar?p=ejemplo", "/reservar/index.html"},
        {"ostrel://brin/reservar/?p=ejemplo#arriba", "/reservar/index.html"},
        {"ostrel://brin/vuelta", "/vuelta.html"},
        {"ostrel://brin/vuelta?que=pagado", "/vuelta.html"},
        {"ostrel://brin/creador", "/creador/index.html"},
        {"ostrel://brin/scripts/app.js", "/scripts/app.js"},
        {"ostrel://brin/scripts/app.js/", "/scripts/app.js"},
        {"ostrel://brin/css/app.css?v=2", "/css/app.css"},
        {"ostrel://brin/scripts/nada.js", "/index.html"},  // unknown script: the main page
        {"ostrel://brin/Scripts/app.js", "/index.html"},   // case matters
        {"ostrel://brin/scripts/APP.js", "/index.html"},
        {"ostrel://brin/#/reservar", "/index.html"},        // the fragment is the page's
        {"ostrel://brin/?/scripts/app.js", "/index.html"},  // so is the query
        {"ostrel://brin//vuelta.html", "/index.html"},
    };
    for (const Caso& c : casos) {
        // r is read after the temporary table is gone, so the entries must live outside the Tabla
        // value.
        const Recurso* r = resolver(tablaDeFixtura(), c.direccion);
        ASSERT_NE(r, nullptr) << c.direccion;
        EXPECT_EQ(r->ruta, c.ruta) << c.direccion;
    }
}

TEST(Rutas, ReglasDeLaRuta) {
    struct Caso {
        const char* direccion;
        const char* ruta;
    };
    // The cut falls at whichever of ? and # comes first: a?b/c#d and a#b?c both leave /a. An empty
    // path becomes the main page, and a missing leading slash is added.
    const Caso casos[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"reservar", "/reservar"},
        {"ostrel://brin/a//", "/a/"},  // only one trailing slash goes
        {"ostrel://brin/a?b/c#d", "/a"},
        {"ostrel://brin/a#b?c", "/a"},
    };
    for (const Caso& c : casos) EXPECT_EQ(rutaDe(c.direccion), c.ruta) << c.direccion;
}

// The fallback to the main page is itself a lookup: in a table without /index.html it yields null,
// which callers of resolver must expect, while an exact path is still found.
TEST(Rutas, SinPaginaPrincipalNoHayRespuesta) {
    const unsigned char nada[] = {0};
    // In order: path, stream, packed length and unpacked size. The stream's content does not
    // matter, because this test never decompresses it.
    const Recurso solo[] = {{"/css/app.css", nada, 1, 0}};
    EXPECT_EQ(resolver(Tabla(solo), "ostrel://brin/"), nullptr);
    EXPECT_EQ(resolver(Tabla(solo), "ostrel://brin/css/app.css")->ruta, "/css/app.css");
}

TEST(Rutas, TipoPorLaRutaHallada) {
    struct Caso {
        const char* ruta;
        const char* tipo;
        bool pagina;
    };
    // The type follows the extension of the path found, not of the one asked for, so an unknown
    // script answered with /index.html counts as text/html.
    const Caso casos[] = {
        {"/index.html", "text/html", true},
        {"/reservar/index.html", "text/html", true},
        {"/vuelta.html", "text/html", true},
        {"/creador/index.html", "text/html", true},
        {"/css/app.css", "text/css", false},
        {"/scripts/app.js", "text/javascript", false},
        {"/w.js", "text/javascript", false},
        {"/assets/carga-os.png", "image/png", false},
        {"/assets/fonts/inter-latin-wght-normal.woff2", "font/woff2", false},
        {"/assets/bytes.bin", "application/octet-stream", false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(tipoDe(c.ruta), c.tipo) << c.ruta;
        EXPECT_EQ(esPagina(c.ruta), c.pagina) << c.ruta;
    }
}

// ---- packed trees ------------------------------------------------------------------

std::string leer(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Empty when every packed asset decompresses to its file's exact bytes and the
// table holds exactly the tree's files; otherwise what differs.
std::string diferenciasConArbol(Tabla tabla, const fs::path& arbol) {
    // Paths are kept relative to the tree with a leading slash, the form of the table's ruta, so
    // the two sets compare directly.
    std::set<std::string> enDisco;
    for (const auto& e : fs::recursive_directory_iterator(arbol))
        if (e.is_regular_file()) enDisco.insert("/" + fs::relative(e.path(), arbol).generic_string());
    std::string diferencias;
    std::set<std::string> enTabla;
    for (const Recurso& r : tabla) {
        enTabla.insert(std::string(r.ruta));
        auto cuerpo = descomprimir(r);
        // A failed stream is noted and the loop goes on, so one run lists the differences
        // together. The leading slash is dropped before joining because a path that begins with
        // one would replace arbol instead of extending it.
        if (!cuerpo) diferencias += std::string(r.ruta) + " no se descomprime\n";
        else if (*cuerpo != leer(arbol / std::string(r.ruta).substr(1)))
            diferencias += std::string(r.ruta) + " difiere de su fichero\n";
    }
    if (enTabla != enDisco) diferencias += "la tabla no tiene los mismos ficheros que el árbol\n";
    return diferencias;
}

TEST(Empaquetado, LaFixturaSeDescomprimeIgualQueSusFicheros) {
    EXPECT_EQ(diferenciasConArbol(tablaDeFixtura(), OSTREL_FIXTURA), "");
}

TEST(Empaquetado, ElArbolServidoSeDescomprimeIgualQueSusFicheros) {
    if (!fs::is_directory(OSTREL_PAGINAS)) GTEST_SKIP() << "sin árbol servido";
    const std::string diferencias = diferenciasConArbol(tablaDePaginas(), OSTREL_PAGINAS);
    if (diferencias.empty()) return;
    // The served tree is rebuilt by the page build; a change after packing
    // is not a fault of the packer.
    const auto empaquetado = fs::last_write_time(OSTREL_TABLA_APP);
    // The walk yields folders too, so adding or removing a file inside a subfolder shows as that
    // folder's newer time.
    for (const auto& e : fs::recursive_directory_iterator(OSTREL_PAGINAS))
        if (e.last_write_time() > empaquetado)
            GTEST_SKIP() << e.path() << " cambió después de empaquetar el árbol: hay que volver a construir";
    ADD_FAILURE() << diferencias;
}

TEST(Empaquetado, UnFlujoDanadoNoSeSirve) {
    const Recurso& bueno = *buscar(tablaDeFixtura(), "/assets/bytes.bin");
    std::vector<unsigned char> roto(bueno.datos, bueno.datos + bueno.comprimido);
    roto.resize(roto.size() / 2);
    // Half a stream stops before its end, and the result is no body at all rather than a partial
    // one.
    EXPECT_FALSE(descomprimir({bueno.ruta, roto.data(), roto.size(), bueno.tamano}).has_value());
    // Here the stream is whole but the declared size is one too large: decoding has to produce
    // exactly tamano bytes to count.
    EXPECT_FALSE(descomprimir({bueno.ruta, bueno.datos, bueno.comprimido, bueno.tamano + 1}).has_value());
}

// ---- security policy ------------------------------------------------------------------

std::string directiva(const std::string& politica, const std::string& nombre) {
    std::istringstream in(politica);
    std::string d;
    while (std::getline(in, d, ';')) {
        // Pieces after the first begin with the space that follows the semicolon. For a blank
        // piece find_first_not_of gives npos, and erase then clears all of it.
        d.erase(0, d.find_first_not_of(' '));
        // The added space keeps script-src from matching script-src-elem; it also means that a
        // directive without values is not found.
        if (d.rfind(nombre + " ", 0) == 0) return d;
    }
    return {};
}

TEST(Politica, SoloScriptSrcRecibeLasHuellas) {
    const std::vector<std::string> huellas = {"'sha256-AAAA'", "'sha256-BBBB'"};
    const std::string base(config::POLITICA);
    const std::string servida = politicaServida(base, huellas);
    EXPECT_EQ(directiva(servida, "script-src"), "script-src 'self' 'sha256-AAAA' 'sha256-BBBB'");
    for (const char* intacta : {"default-src", "img-src", "style-src", "font-src", "connect-src"}) {
        // Without this, a directive missing from both policies would compare as two equal empty
        // strings and pass.
        EXPECT_FALSE(directiva(base, intacta).empty()) << intacta;
        EXPECT_EQ(directiva(servida, intacta), directiva(base, intacta)) << intacta;
    }
    // A hash here would make browsers ignore 'unsafe-inline', and inline styles would be blocked.
    EXPECT_EQ(directiva(servida, "style-src"), "style-src 'self' 'unsafe-inline'");
    // Each 13-character source is preceded by one space: 2 × 14 = 28. Any other addition would
    // show in the length.
    EXPECT_EQ(servida.size(), base.size() + 28);
}

TEST(Politica, UnaDirectivaDeNombreParecidoNoSeToca) {
    const std::vector<std::string> huellas = {"'sha256-X'"};
    // The hash goes after script-src's own values; the longer name before it shares the prefix and
    // stays as it was.
    EXPECT_EQ(politicaServida("script-src-elem 'self'; script-src 'self'", huellas),
              "script-src-elem 'self'; script-src 'self' 'sha256-X'");
    EXPECT_EQ(politicaServida("default-src 'self'", huellas), "default-src 'self'");
}

TEST(Politica, ConectaSoloConLaNube) {
    const std::string connect = directiva(std::string(config::POLITICA), "connect-src");
    EXPECT_EQ(connect, "connect-src " + std::string(config::NUBE));
    // NUBE has to be a single source. A space would slip in a second one, unnoticed by the
    // comparison above because both sides would contain it, and a semicolon would begin another
    // directive.
    EXPECT_EQ(std::string(config::NUBE).find_first_of(" ;"), std::string::npos);
}

TEST(Politica, HuellaSha256) {
    // SHA-256("abc") from FIPS 180-2, in base64.
    EXPECT_EQ(fuenteHash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    EXPECT_EQ(fuenteHash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

TEST(Politica, LasHuellasDeCompilacionSonLasDeLosGuiones) {
    ASSERT_EQ(std::size(guiones::HUELLAS), 2u);
    // A policy hash covers the script's exact text, so one changed character without a renewed
    // entry would make the browser refuse the script. Hashing the texts again catches that.
    EXPECT_EQ(guiones::HUELLAS[0], fuenteHash(guiones::PUENTE));
    EXPECT_EQ(guiones::HUELLAS[1], fuenteHash(guiones::ENLACES));
    // SHA-256 gives 32 bytes, 44 characters in base64; with sha256- (7) and two quotes that makes
    // 53.
    for (std::string_view h : guiones::HUELLAS) EXPECT_EQ(h.size(), 53u);
    // Only the channel, out of the pages' reach, carries the key.
    EXPECT_NE(guiones::CANAL.find("@CLAVE@"), std::string_view::npos);
    EXPECT_EQ(guiones::PUENTE.find("@CLAVE@"), std::string_view::npos);
}

// ---- invoke key ------------------------------------------------------------------

TEST(Clave, Z85) {
    // The reference vector of the Z85 definition (ZeroMQ RFC 32).
    const std::uint8_t hola[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85(hola), "HelloWorld");
    // The two ends of a four-byte group's range. All ones is 4294967295, whose first base-85 digit
    // is 82 (82 × 85^4 = 4280451250), and % is character 82 of the alphabet counted from 0.
    const std::uint8_t ceros[4] = {}, unos[4] = {0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(z85(ceros), "00000");
    EXPECT_EQ(z85(unos), "%nSc0");
}

TEST(Clave, VeinteCaracteresNuevosEnCadaArranque) {
    std::string error;
    auto a = nuevaClave(error), b = nuevaClave(error);
    ASSERT_TRUE(a && b) << error;
    EXPECT_EQ(a->size(), 20u);
    EXPECT_NE(*a, *b);
    const std::string alfabeto =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    // The 85 symbols include no quote, backslash or space, so a key can stand inside a quoted
    // script string without escaping.
    EXPECT_EQ(a->find_first_not_of(alfabeto), std::string::npos);
}

// ---- bridge calls ------------------------------------------------------------------

TEST(Llamadas, SeComprueban) {
    const std::string clave = "abcdefghij0123456789";
    const std::string pagina = "ostrel://brin/index.html#/caja";
    struct Caso {
        Llamada llamada;
        std::optional<Orden> orden;
        const char* motivo;  // part of the refusal text
    };
    // Each refused row breaks a single rule, except the one with key x, where everything is wrong:
    // its reason shows that the key is judged first. The two near keys show that neither a correct
    // prefix nor a correct length is enough.
    const Caso casos[] = {
        {{clave, "version", pagina, "main"}, Orden::Version, ""},
        {{clave, "minimizar", pagina, "main"}, Orden::Minimizar, ""},
        {{clave, "alternarMaximizar", pagina, "main"}, Orden::AlternarMaximizar, ""},
        {{clave, "cerrar", pagina, "main"}, Orden::Cerrar, ""},
        {{clave, "arrastrar", pagina, "main"}, Orden::Arrastrar, ""},
        {{clave, "abrirEnlace", pagina, "main"}, Orden::AbrirEnlace, ""},
        {{clave, "imprimir", "ostrel://brin/reservar/?p=ejemplo", "main"}, Orden::Imprimir, ""},
        {{clave, "Imprimir", pagina, "main"}, std::nullopt, "orden «Imprimir» no permitida"},
        {{clave, "mostrar", pagina, "main"}, std::nullopt, "no permitida"},
        {{clave, "ocultar", pagina, "main"}, std::nullopt, "no permitida"},
        {{clave, "", pagina, "main"}, std::nullopt, "no permitida"},
        // Names are compared whole: neither cut at a NUL nor with control characters or spaces.
        {{clave, std::string_view("version\0x", 9), pagina, "main"}, std::nullopt, "orden no válida"},
        {{clave, std::string_view("version\0", 8), pagina, "main"}, std::nullopt, "orden no válida"},
        {{clave, "version ", pagina, "main"}, std::nullopt, "orden no válida"},
        {{clave, "\tversion", pagina, "main"}, std::nullopt, "orden no válida"},
        {{clave, "version\x7f", pagina, "main"}, std::nullopt, "orden no válida"},
        {{clave, "imprimir\n", pagina, "main"}, std::nullopt, "orden no válida"},
        {{"", "version", pagina, "main"}, std::nullopt, "clave no válida"},
        {{"abcdefghij012345678", "version", pagina, "main"}, std::nullopt, "clave no válida"},
        {{"abcdefghij0123456780", "version", pagina, "main"}, std::nullopt, "clave no válida"},
        {{"x", "mostrar", "https://ejemplo.es/", "otra"}, std::nullopt, "clave no válida"},
        {{clave, "version", "https://ejemplo.es/", "main"}, std::nullopt, "página ajena"},
        {{clave, "version", "ostrel://otro/index.html", "main"}, std::nullopt, "página ajena"},
        {{clave, "version", "ostrel://brin:8080/index.html", "main"}, std::nullopt, "página ajena"},
        {{clave, "version", "file:///index.html", "main"}, std::nullopt, "página ajena"},
        {{clave, "version", "", "main"}, std::nullopt, "página ajena"},
        {{clave, "version", pagina, "otra"}, std::nullopt, "ventana ajena"},
        {{clave, "version", pagina, ""}, std::nullopt, "ventana ajena"},
    };
    for (const Caso& c : casos) {
        Veredicto v = comprobar(c.llamada, clave);
        EXPECT_EQ(v.orden, c.orden) << c.llamada.orden << " " << c.llamada.pagina;
        if (c.orden) {
            EXPECT_TRUE(v.rechazo.empty());
        } else {
            // rechazo with an empty reason yields the opening that refusals share, and rfind from
            // position 0 tests that the text starts with it.
            EXPECT_EQ(v.rechazo.rfind(rechazo(""), 0), 0u) << v.rechazo;
            EXPECT_NE(v.rechazo.find(c.motivo), std::string::npos) << v.rechazo;
        }
    }
}

TEST(Llamadas, AlcanceDeLosEnlaces) {
    struct Caso {
        const char* url;
        bool abre;
    };
    // Four schemes open: http, https, mailto and tel. The web ones need // after the colon, so
    // https: and http:ejemplo.es are refused, and an address without a scheme is not completed.
    const Caso casos[] = {
        {"http://ejemplo.es", true},
        {"https://wa.me/34600111222?text=Hola%20qu%C3%A9%20tal", true},
        {"HTTPS://Ejemplo.ES/a?b=c#d", true},
        {"mailto:parque@ejemplo.es?subject=Fiesta", true},
        {"tel:+34600111222", true},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"ejemplo.es", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://ejemplo.es/", false},
        {"ostrel://brin/index.html", false},
        {"https:", false},
        {"http:ejemplo.es", false},
        {" https://ejemplo.es", false},
        {"", false},
        // Control characters, spaces and DEL never reach the desktop's handler.
        {"https://ejemplo.es/a b", false},
        {"https://ejemplo.es/\x01", false},
        {"https://ejemplo.es/\x7f", false},
        {"https://ejemplo.es/\t", false},
        {"mailto:parque@ejemplo.es\nBcc:otro@ejemplo.es", false},
        {"mailto:parque@ejemplo.es\r\nBcc:otro@ejemplo.es", false},
        {"tel:+34 600 111 222", false},
        {"https://ejemplo.es/ ", false},
    };
    for (const Caso& c : casos) EXPECT_EQ(enlacePermitido(c.url), c.abre) << c.url;
}

TEST(Llamadas, UnEnlaceSeLeeEnteroYConLargoSensato) {
    // A NUL is not the end of the address.
    EXPECT_FALSE(enlacePermitido(std::string_view("https://ejemplo.es/\0javascript:x", 33)));
    EXPECT_FALSE(enlacePermitido(std::string_view("tel:+34600111222\0", 17)));
    const std::string base = "https://wa.me/34600111222?text=";
    // The limit is inclusive and counts the whole address: base has 31 characters, the filler
    // brings it to exactly LARGO_MAXIMO_ENLACE, and one more letter is refused.
    EXPECT_TRUE(enlacePermitido(base + std::string(LARGO_MAXIMO_ENLACE - base.size(), 'a')));
    EXPECT_FALSE(enlacePermitido(base + std::string(LARGO_MAXIMO_ENLACE - base.size() + 1, 'a')));
}

TEST(Llamadas, LaVistaNoSaleDeSusPaginas) {
    struct Caso {
        const char* direccion;
        bool principal, interior;
    };
    // What the main frame may open, an inner frame may too, but not the reverse. about:blank and
    // about:srcdoc must match whole, and a blob counts by the origin written inside it. A user
    // name before the host makes the address foreign.
    const Caso casos[] = {
        {"ostrel://brin/index.html", true, true},
        {"ostrel://brin/reservar/?p=ejemplo", true, true},
        {"OSTREL://BRIN/vuelta", true, true},
        // A blank page or a blob would leave the window empty; inside a page they are a frame's.
        {"about:blank", false, true},
        {"about:srcdoc", false, true},
        {"blob:ostrel://brin/6c1f2a9e-0000-4000-8000-000000000000", false, true},
        {"blob:https://ejemplo.es/6c1f2a9e", false, false},
        {"about:config", false, false},
        {"about:blank#x", false, false},
        {"https://ejemplo.es/", false, false},
        {"file:///home/caja/informe.csv", false, false},
        {"data:text/html,<p>x</p>", false, false},
        {"javascript:alert(1)", false, false},
        {"ostrel://otro/index.html", false, false},
        {"ostrel://usuario@brin/index.html", false, false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(navegacionPermitida(c.direccion, Marco::Principal), c.principal) << c.direccion;
        EXPECT_EQ(navegacionPermitida(c.direccion, Marco::Interior), c.interior) << c.direccion;
    }
}

// ---- the click that activates the window -------------------------------------------

TEST(Activacion, SoloSeDescartaLaPulsacionHechaAntesDeActivarse) {
    struct Caso {
        std::optional<std::uint32_t> activadaEn;
        std::uint32_t tiempo;
        bool descartada;
    };
    // The difference is taken modulo 2^32 and read as signed. With activation at 5 and a press at
    // 0xFFFFFFF0 it is 0xFFFFFFEB, or -21, so the press came first; with the two swapped it is 21,
    // a later press.
    const Caso casos[] = {
        {std::nullopt, 1000, false},  // never activated while running: nothing to tell
        {1000, 995, true},            // the press that brought the window forward
        {1000, 1000, true},
        {1000, 1001, false},      // any press after it is the page's
        {1000, 0, false},         // unknown time: passed on
        {5, 0xFFFFFFF0u, true},   // made just before the clock wrapped
        {0xFFFFFFF0u, 5, false},  // made just after it
    };
    for (const Caso& c : casos)
        EXPECT_EQ(pulsacionDeActivacion(c.activadaEn, c.tiempo), c.descartada)
            << (c.activadaEn ? std::to_string(*c.activadaEn) : "-") << " " << c.tiempo;
}

// ---- the window's renderer -------------------------------------------------------

TEST(Renderizador, CairoSoloSinGpuYSiElUsuarioNoEligio) {
    using Gl = std::optional<std::string>;
    struct Caso {
        const char* delUsuario;
        // nullopt means that GL is absent, while an empty string is a driver that gives no name;
        // the two lead to opposite choices.
        Gl gl;
        std::optional<std::string> elegido;
    };
    // Software drivers are known by name, whatever the case. The word LLVM alone proves nothing,
    // since the Radeon row carries it and is a real GPU; it is llvmpipe that counts.
    const Caso casos[] = {
        {nullptr, Gl("llvmpipe (LLVM 15.0.6, 256 bits)"), "cairo"},
        {nullptr, Gl("softpipe"), "cairo"},
        {nullptr, Gl("Mesa OffScreen / SWRAST"), "cairo"},
        {nullptr, Gl("Software Rasterizer"), "cairo"},
        {nullptr, std::nullopt, "cairo"},  // no GL at all
        {nullptr, Gl("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), std::nullopt},
        {nullptr, Gl("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)"), std::nullopt},
        {nullptr, Gl("NVIDIA GeForce GTX 1650/PCIe/SSE2"), std::nullopt},
        {nullptr, Gl(""), std::nullopt},                               // an unnamed driver is taken for a GPU
        {"gl", Gl("llvmpipe (LLVM 15.0.6, 256 bits)"), std::nullopt},  // the user's choice stands
        {"ngl", std::nullopt, std::nullopt},
        {"", Gl("llvmpipe (LLVM 15.0.6, 256 bits)"), "cairo"},  // set but empty: no choice
    };
    for (const Caso& c : casos)
        EXPECT_EQ(renderizadorElegido(c.delUsuario, c.gl), c.elegido)
            << (c.delUsuario ? c.delUsuario : "-") << " / " << c.gl.value_or("sin GL");
}

// WebKit composites the page only on a real GPU: on a software rasteriser its
// compositing keeps part of every drawing in the web process for good.
TEST(Renderizador, LaPaginaSeComponeSoloConGpu) {
    using Gl = std::optional<std::string>;
    const std::pair<Gl, bool> casos[] = {
        {Gl("llvmpipe (LLVM 15.0.6, 256 bits)"), false},
        {Gl("Mesa OffScreen / SWRAST"), false},
        {std::nullopt, false},  // no GL at all
        {Gl("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), true},
        {Gl("NVIDIA GeForce GTX 1650/PCIe/SSE2"), true},
    };
    for (const auto& [gl, componer] : casos) EXPECT_EQ(componerPagina(gl), componer) << gl.value_or("sin GL");
}

// ---- package metadata ------------------------------------------------------------

TEST(Paquete, LosAutoresEnLaEntradaDeEscritorioYEnElPaquete) {
    g_autoptr(GKeyFile) entrada = g_key_file_new();
    g_autoptr(GError) error = nullptr;
    // The streamed message is evaluated on failure alone, when GLib has set error; on success
    // error stays null and must not be read.
    ASSERT_TRUE(g_key_file_load_from_file(entrada, OSTREL_ENTRADA, G_KEY_FILE_NONE, &error)) << error->message;
    g_autofree char* autores = g_key_file_get_string(entrada, "Desktop Entry", "X-Ostrel-Authors", nullptr);
    EXPECT_STREQ(autores, "Ostrel Studio LLC");
    g_autofree char* comentario = g_key_file_get_string(entrada, "Desktop Entry", "Comment", nullptr);
    EXPECT_STREQ(comentario, "Ostrel Brincamo · programa para parques infantiles y ludotecas");

    const std::string paquete = leer(OSTREL_PAQUETE);
    // The match includes the line breaks, the two-space indent of a top-level field and the
    // trailing comma, so reformatting the file or moving author to the end fails here.
    EXPECT_NE(paquete.find("\n  \"author\": \"Ostrel Studio LLC\",\n"), std::string::npos) << paquete;
}

// ---- downloads ------------------------------------------------------------------

TEST(Descargas, NuncaPisanUnFichero) {
    struct Caso {
        const char* sugerido;
        std::set<std::string> hay;
        const char* destino;
    };
    // Folders are dropped at either kind of slash, and a name with nothing usable becomes
    // descarga. Numbering starts at 2 and goes before the extension; the dot that opens .oculto
    // does not begin one.
    const Caso casos[] = {
        {"caja.csv", {}, "/d/caja.csv"},
        {"caja.csv", {"/d/caja.csv"}, "/d/caja (2).csv"},
        {"caja.csv", {"/d/caja.csv", "/d/caja (2).csv"}, "/d/caja (3).csv"},
        {"../../etc/caja.csv", {}, "/d/caja.csv"},
        {"a\\b\\informe.csv", {}, "/d/informe.csv"},
        {"", {}, "/d/descarga"},
        {"..", {}, "/d/descarga"},
        {".oculto", {"/d/.oculto"}, "/d/.oculto (2)"},
        {"sin extension", {"/d/sin extension"}, "/d/sin extension (2)"},
    };
    // Existence is asked through the callback, so the cases run against hay and /d need not exist
    // on the disk.
    for (const Caso& c : casos)
        EXPECT_EQ(destinoLibre("/d", c.sugerido, [&](const std::string& f) { return c.hay.contains(f); }), c.destino)
            << c.sugerido;
}

// ---- native menu ------------------------------------------------------------------

std::vector<std::string> entradas(GMenuModel* submenu) {
    std::vector<std::string> fuera;
    // The submenu's own items are expected to be links to sections, with the entries one level
    // below. The dash between sections lets the result show where the groups divide.
    for (int s = 0; s < g_menu_model_get_n_items(submenu); ++s) {
        if (s > 0) fuera.push_back("—");
        g_autoptr(GMenuModel) seccion = g_menu_model_get_item_link(submenu, s, G_MENU_LINK_SECTION);
        for (int i = 0; i < g_menu_model_get_n_items(seccion); ++i) {
            // Declared inside the loop so that each label is freed at the end of its round;
            // push_back has made its own copy by then.
            g_autofree char* etiqueta = nullptr;
            g_menu_model_get_item_attribute(seccion, i, G_MENU_ATTRIBUTE_LABEL, "s", &etiqueta);
            fuera.push_back(etiqueta);
        }
    }
    return fuera;
}

TEST(Menu, TresSubmenusConSusEntradasEnOrden) {
    g_autoptr(GMenu) menu = construirMenu();
    GMenuModel* barra = G_MENU_MODEL(menu);
    const std::vector<std::pair<std::string, std::vector<std::string>>> esperado = {
        {"Ostrel Brincamo",
         {"Acerca de Ostrel Brincamo", "—", "Ocultar Ostrel Brincamo", "Ocultar otros", "Mostrar todo", "—",
          "Salir de Ostrel Brincamo"}},
        {"Edición", {"Deshacer", "Rehacer", "—", "Cortar", "Copiar", "Pegar", "Seleccionar todo"}},
        {"Ventana", {"Minimizar", "Zoom", "Pantalla completa", "—", "Cerrar ventana"}},
    };
    ASSERT_EQ(g_menu_model_get_n_items(barra), 3);
    for (int i = 0; i < 3; ++i) {
        g_autofree char* titulo = nullptr;
        g_menu_model_get_item_attribute(barra, i, G_MENU_ATTRIBUTE_LABEL, "s", &titulo);
        EXPECT_EQ(titulo, esperado[i].first);
        g_autoptr(GMenuModel) submenu = g_menu_model_get_item_link(barra, i, G_MENU_LINK_SUBMENU);
        EXPECT_EQ(entradas(submenu), esperado[i].second) << titulo;
    }
}

TEST(Menu, CadaEntradaTieneSuAccion) {
    std::set<std::string> acciones;
    for (const Submenu& s : estructuraMenu())
        for (const Entrada& e : s.entradas)
            if (!e.etiqueta.empty()) {
                // The app. prefix is what leads GTK to the application's own action map, where
                // alIniciar registers the actions.
                EXPECT_TRUE(e.accion.starts_with("app.")) << etiquetaDe(e);
                EXPECT_TRUE(acciones.insert(std::string(e.accion)).second) << "acción repetida " << e.accion;
            }
}

// ---- the web process's memory --------------------------------------------------------

TEST(Memoria, UmbralesDeSusVariables) {
    struct Caso {
        // The four settings as text, in the order umbralesDe takes them; nullptr stands for a
        // variable that is not set.
        const char *mb, *techo, *sondeo, *reposo;
        double suave, techoMb;
        unsigned sondeoMs, reposoMs;
    };
    // A ceiling that is not given is twice the size: 200 gives 400 and 400 gives 800. The whole
    // text must be a number, so 300MB is not read as 300. Zero is refused for the size and the
    // polling interval but kept for the rest time.
    const Caso casos[] = {
        {nullptr, nullptr, nullptr, nullptr, 200, 400, 30'000, 60'000},
        {"400", nullptr, nullptr, nullptr, 400, 800, 30'000, 60'000},
        {"1", "1000000", "300", "4000", 1, 1'000'000, 300, 4000},
        // A ceiling below the size would renew past it without waiting for rest.
        {"400", "100", nullptr, nullptr, 400, 400, 30'000, 60'000},
        // What is not a sensible whole number leaves the default.
        {"", "x", "10", "-5", 200, 400, 30'000, 60'000},
        {"300MB", "6e2", "99999999999", "1.5", 200, 400, 30'000, 60'000},
        {"0", nullptr, "0", "0", 200, 400, 30'000, 0},
    };
    for (const Caso& c : casos) {
        const Umbrales u = umbralesDe(c.mb, c.techo, c.sondeo, c.reposo);
        EXPECT_EQ(u.suaveMb, c.suave) << (c.mb ? c.mb : "-");
        EXPECT_EQ(u.techoMb, c.techoMb) << (c.techo ? c.techo : "-");
        EXPECT_EQ(u.sondeoMs, c.sondeoMs) << (c.sondeo ? c.sondeo : "-");
        EXPECT_EQ(u.reposoMs, c.reposoMs) << (c.reposo ? c.reposo : "-");
    }
    // The default thresholds are 200 and 400 MB, and each belongs to the step it opens: exactly
    // 200 already renews at rest, exactly 400 at once.
    const Umbrales u;
    EXPECT_EQ(renovarSegun(199.9, u), Renovar::No);
    EXPECT_EQ(renovarSegun(200, u), Renovar::EnReposo);
    EXPECT_EQ(renovarSegun(400, u), Renovar::YaMismo);
}

TEST(Memoria, LaPropiaDeUnProcesoSaleDeSuResumen) {
    // Own memory is the two Private lines together: 12288 + 90112 = 102400 kB, which is 100 MB at
    // 1024 kB each. Rss, Pss and Shared_Clean must not be counted.
    const char* resumen =
        "55d0c0000000-7ffd5a1f4000 ---p 00000000 00:00 0                          [rollup]\n"
        "Rss:              204800 kB\nPss:              150000 kB\nShared_Clean:       30000 kB\n"
        "Private_Clean:      12288 kB\nPrivate_Dirty:     90112 kB\nSwap:                   0 kB\n";
    EXPECT_EQ(memoriaPropiaMb(resumen), 100.0);
    EXPECT_EQ(memoriaPropiaMb(""), std::nullopt);
    EXPECT_EQ(memoriaPropiaMb("Private_Dirty: mucho kB\n"), std::nullopt);
}

TEST(Memoria, ElProcesoWebSeBuscaEntreLosDescendientes) {
    // The process id in the name keeps simultaneous runs apart, and remove_all clears what an
    // interrupted run with the same id may have left.
    const fs::path proc = fs::temp_directory_path() / ("ostrel-proc-" + std::to_string(getpid()));
    fs::remove_all(proc);
    // 10 the shell; 11 its network process; 12 a sandbox helper whose child 13
    // is the web process; 20 another program's web process.
    const struct {
        int pid, padre;
        // Linux keeps 15 characters of a process name, which is why WebKitWebProces stops short
        // and is searched for in that form.
        const char* nombre;
    } procesos[] = {
        {10, 1, "ostrel-brin"},      {11, 10, "WebKitNetworkPr"}, {12, 10, "bwrap (sandbox)"},
        {13, 12, "WebKitWebProces"}, {20, 1, "WebKitWebProces"},
    };
    for (const auto& p : procesos) {
        fs::create_directories(proc / std::to_string(p.pid));
        // The name may itself contain spaces and brackets, as in 12 (bwrap (sandbox)) S 10, so the
        // parent has to be read after the last closing bracket and not by counting words.
        std::ofstream(proc / std::to_string(p.pid) / "stat")
            << p.pid << " (" << p.nombre << ") S " << p.padre << " 1 1 0\n";
        std::ofstream(proc / std::to_string(p.pid) / "comm") << p.nombre << "\n";
    }
    // An entry that is not a number, as the real /proc has, must not be taken for a process.
    fs::create_directories(proc / "self");
    std::ofstream(proc / "13" / "smaps_rollup") << "Private_Clean: 1024 kB\nPrivate_Dirty: 2048 kB\n";
    EXPECT_EQ(memoriaPropiaMb(proc.string(), 13), 3.0);
    EXPECT_EQ(memoriaPropiaMb(proc.string(), 20), std::nullopt);
    // 13 is a grandchild of 10 reached through 12, so the search has to go below direct children;
    // 20 has the right name but is not under 10.
    EXPECT_EQ(procesoBajo(proc.string(), 10, "WebKitWebProces"), 13);
    EXPECT_EQ(procesoBajo(proc.string(), 11, "WebKitWebProces"), std::nullopt);
    EXPECT_EQ(procesoBajo((proc / "no-hay").string(), 10, "WebKitWebProces"), std::nullopt);
    fs::remove_all(proc);
}
