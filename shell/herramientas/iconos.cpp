// Build tool: the program's icon sizes from the maker's mark.
//   iconos <marca.png> <carpeta>
// Writes 32x32.png, 128x128.png and 128x128@2x.png (256 px). Without the mark
// it draws a plain square in the window's background colour.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "uso: iconos <marca.png> <carpeta>\n");
        return 2;
    }
    GError* error = nullptr;
    GdkPixbuf* marca = gdk_pixbuf_new_from_file(argv[1], &error);
    if (!marca) {
        std::fprintf(stderr, "iconos: aviso: %s; se dibuja uno provisional\n", error->message);
        g_clear_error(&error);
        marca = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 512, 512);
        gdk_pixbuf_fill(marca, 0x050506ff);
    }
    struct Tamano {
        const char* nombre;
        int lado;
    };
    for (Tamano t : {Tamano{"32x32.png", 32}, Tamano{"128x128.png", 128}, Tamano{"128x128@2x.png", 256}}) {
        GdkPixbuf* icono = gdk_pixbuf_scale_simple(marca, t.lado, t.lado, GDK_INTERP_HYPER);
        const std::string destino = std::string(argv[2]) + "/" + t.nombre;
        if (!gdk_pixbuf_save(icono, destino.c_str(), "png", &error, nullptr)) {
            std::fprintf(stderr, "iconos: %s\n", error->message);
            return 1;
        }
        g_object_unref(icono);
    }
    g_object_unref(marca);
    return 0;
}
