// pixsav-gen-sound OUT.wav: writes the slide sound, the click of the
// pull-chain switch, as resource "WAVE" 132 embeds it.
#include "tools/gen-sound/click.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pixsav-gen-sound OUT.wav\n");
        return 2;
    }
    const std::vector<std::uint8_t> wave = MakeClickWave();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "pixsav-gen-sound: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
