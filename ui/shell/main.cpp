// HarmovaUI: the panel program.
#include "LudwellUIApp.h"

int main(int argc, char** argv)
{
    return LudwellUIApp::main(argc, argv);
}
