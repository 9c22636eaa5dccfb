// Packs a mask into the EDGE resource layout: a fixed header and one
// run-length stream over all rows.
#include "tools/gen-edges/edges.h"

#include "tools/gen-common/picture.h"

// Builds the run pairs first, because the header in front of them states their length in bytes.
// The values are read as one flat sequence, so 600 equal ones become counts of 255, 255 and 90,
// and an empty mask yields just the header.
std::vector<std::uint8_t> EncodeEdgeFile(const CMask& mask, const std::string& name)
{
    std::vector<std::uint8_t> runs;
    const std::vector<std::uint8_t>& v = mask.values;
    for (std::size_t i = 0; i < v.size();) {
        std::size_t j = i;
        while (j < v.size() && v[j] == v[i] && j - i < 255)
            ++j;
        runs.push_back(v[i]);
        runs.push_back(static_cast<std::uint8_t>(j - i));
        i = j;
    }
    std::vector<std::uint8_t> out;
    gen::PutU32(out, 1);
    gen::PutU32(out, static_cast<std::uint32_t>(runs.size()));
    gen::PutU32(out, static_cast<std::uint32_t>(mask.nWidth));
    gen::PutU32(out, static_cast<std::uint32_t>(mask.nHeight));
    // Cutting at 63 leaves at least one zero byte after the name.
    std::string field = name.substr(0, 63);
    field.resize(64, '\0');
    out.insert(out.end(), field.begin(), field.end());
    out.insert(out.end(), runs.begin(), runs.end());
    return out;
}
