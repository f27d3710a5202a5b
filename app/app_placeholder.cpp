// Keeps the tessary_app library non-empty until the main window lands in it.
namespace tessary {
int appLibraryAnchor = 0;
}
