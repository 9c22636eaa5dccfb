// Writes the texture bitmaps 135 (jigsaw pieces) and 136 (stone wall) into the
// folder named on the command line. Same bytes on every run.
#include <iostream>
#include <string>

#include "tools/gen-common/picture.h"
#include "tools/gen-textures/textures.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pixsav-gen-textures OUTDIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = gen::WriteFile(dir + "/bitmap-135.bmp", gen::EncodeBmp24(MakeJigsawTexture(160, 171)));
    ok = gen::WriteFile(dir + "/bitmap-136.bmp", gen::EncodeBmp24(MakeStoneWallTexture(68, 51))) && ok;
    if (!ok) {
        std::cerr << "pixsav-gen-textures: cannot write into " << dir << "\n";
        return 1;
    }
    return 0;
}
