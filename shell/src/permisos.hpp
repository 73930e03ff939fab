#pragma once
// What the pages may ask of the shell.
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

enum class Orden { Version, Minimizar, AlternarMaximizar, Cerrar, Arrastrar, AbrirEnlace, Imprimir };

// A granted command by its exact name; `imprimir` is the program's own
// command and needs no grant. Any other name gives nothing.
std::optional<Orden> ordenDe(std::string_view nombre);

// One bridge call as the shell sees it.
struct Llamada {
    std::string_view clave;    // the key the page sent
    std::string_view orden;    // the command's name
    std::string_view pagina;   // the address of the web view's page
    std::string_view ventana;  // label of the window that shows it
};

struct Veredicto {
    std::optional<Orden> orden;  // set when the call may run
    std::string rechazo;         // the refusal text otherwise
};

Veredicto comprobar(const Llamada& llamada, std::string_view clave);

// Whether the address is a page the shell serves itself.
bool paginaPropia(std::string_view direccion);

enum class Marco { Principal, Interior };

// Where a frame of the web view may go: the main frame only to the shell's own
// pages; a frame inside them also to a blank page and to the pages' own blobs.
bool navegacionPermitida(std::string_view direccion, Marco marco);

// Longest address handed to the desktop: far beyond a WhatsApp message with a
// whole ticket in it, short of anything a handler should be made to parse.
inline constexpr std::size_t LARGO_MAXIMO_ENLACE = 32 * 1024;

// The link facility's scope: http:, https:, mailto: and tel: addresses, parsed,
// with no control character, space or DEL and no longer than the limit above.
bool enlacePermitido(std::string_view url);

// The shell's refusal text for a reason.
std::string rechazo(std::string_view motivo);

}  // namespace ostrel
