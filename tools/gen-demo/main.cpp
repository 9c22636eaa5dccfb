// Writes the demo pictures into the folder named on the command line, in show
// order: a lake landscape, beach huts (8 bits per pixel), an orange close up
// and a stack of painted blocks. Same bytes on every run.
#include <iostream>
#include <string>

#include "tools/gen-common/picture.h"
#include "tools/gen-demo/scene.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pixsav-gen-demo OUTDIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    const int w = 640, h = 480;
    bool ok = gen::WriteFile(dir + "/demo-1.bmp", gen::EncodeBmp24(MakeLandscape(w, h)));
    {
        std::vector<gen::CRgb> palette;
        std::vector<std::uint8_t> indices;
        QuantizeTo8Bit(MakeBeachHuts(w, h), palette, indices);
        ok = gen::WriteFile(dir + "/demo-2.bmp", gen::EncodeBmp8(w, h, palette, indices)) && ok;
    }
    ok = gen::WriteFile(dir + "/demo-3.bmp", gen::EncodeBmp24(MakeOrange(w, h))) && ok;
    ok = gen::WriteFile(dir + "/demo-4.bmp", gen::EncodeBmp24(MakeBlocks(w, h))) && ok;
    if (!ok) {
        std::cerr << "pixsav-gen-demo: cannot write into " << dir << "\n";
        return 1;
    }
    return 0;
}
