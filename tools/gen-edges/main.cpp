// Writes the edge masks 133 ("Circle Swirl") and 134 ("Paint Stroke") into the
// folder named on the command line. Same bytes on every run.
#include <iostream>
#include <string>

#include "tools/gen-common/picture.h"
#include "tools/gen-edges/edges.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pixsav-gen-edges OUTDIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = gen::WriteFile(dir + "/edge-133.edge", EncodeEdgeFile(MakeCircleSwirlMask(350, 351), "Circle Swirl"));
    ok = gen::WriteFile(dir + "/edge-134.edge", EncodeEdgeFile(MakePaintStrokeMask(385, 430), "Paint Stroke")) && ok;
    if (!ok) {
        std::cerr << "pixsav-gen-edges: cannot write into " << dir << "\n";
        return 1;
    }
    return 0;
}
