// Stand-in for vellix.exe that carries the product's resources, for checking them without Qt.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
