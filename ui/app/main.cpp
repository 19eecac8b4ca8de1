// HarmovaUI: the panel program.
#include "app/LudwellUIApp.h"

int main(int argc, char** argv)
{
    return LudwellUIApp::main(argc, argv);
}
