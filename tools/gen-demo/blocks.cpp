// Demo picture: a stack of painted wooden toy blocks on a pale floor, ray
// cast in perspective with a sharp sun shadow, grain on every face and
// softened edges.
#include <algorithm>
#include <cmath>

#include "tools/gen-common/trig.h"
#include "tools/gen-demo/scene.h"

namespace {

// Each pixel averages four view rays, and each ray is tested against every block while a CHit
// keeps the nearest one found. The ray then takes its colour from that block, from the floor plane
// at y = 0 or from the backdrop. Block and floor points facing the sun send a second ray through
// the same HitBlock to look for shadow. HitBlock relies on the cosine and sine stored in each
// block, so MakeBlocks fills them in before casting. Offsets from kSeed keep the noise of the
// blocks, the floor and the final grain apart.
constexpr std::uint32_t kSeed = 4004;

struct CVec {
    double x, y, z;
};

CVec Sub(CVec a, CVec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
CVec AddV(CVec a, CVec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
CVec Mul(CVec a, double k)
{
    return {a.x * k, a.y * k, a.z * k};
}
double Dot(CVec a, CVec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
CVec Cross(CVec a, CVec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
CVec Unit(CVec a)
{
    return Mul(a, 1.0 / std::sqrt(Dot(a, a)));
}

struct CBlock {
    CVec centre;
    double turn; // rotation about the vertical axis, radians
    CColor3 paint;
    double c, s; // cos and sin of turn
};

struct CHit {
    // Both result and limit: HitBlock accepts only something nearer than this, so one CHit passed
    // over all the blocks ends up with the nearest.
    double t = 1e30;
    int block = -1;
    CVec normal{0, 1, 0};
    CVec local{0, 0, 0}; // hit point in the block's own frame
};

// Ray against a unit cube (half size 0.5) by the slab method, in block space.
bool HitBlock(const CBlock& b, CVec o, CVec d, CHit& hit, int index)
{
    CVec ro = Sub(o, b.centre);
    // Undoes the block's turn for origin and direction, so the cube's faces line up with the axes.
    // A rotation keeps lengths, so a distance found here also holds in the scene.
    CVec lo{ro.x * b.c + ro.z * b.s, ro.y, -ro.x * b.s + ro.z * b.c};
    CVec ld{d.x * b.c + d.z * b.s, d.y, -d.x * b.s + d.z * b.c};
    double tmin = -1e30, tmax = 1e30;
    int axis = 0;
    double sign = 1.0;
    const double o3[3] = {lo.x, lo.y, lo.z}, d3[3] = {ld.x, ld.y, ld.z};
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of faces would divide by almost zero. It misses if it starts
        // outside them; otherwise this axis sets no limit.
        if (std::fabs(d3[a]) < 1e-12) {
            if (std::fabs(o3[a]) > 0.5)
                return false;
            continue;
        }
        double t1 = (-0.5 - o3[a]) / d3[a], t2 = (0.5 - o3[a]) / d3[a];
        double s = -1.0;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0;
        }
        // The ray is inside the cube only once it has entered all three slabs, so the latest entry
        // counts, and its axis and sign give the face that was hit.
        if (t1 > tmin) {
            tmin = t1;
            axis = a;
            sign = s;
        }
        tmax = std::min(tmax, t2);
    }
    // Rejects a ray that leaves one slab before entering another, a cube behind or around the
    // origin, and a hit no nearer than the one already held.
    if (tmin > tmax || tmin < 1e-6 || tmin >= hit.t)
        return false;
    CVec n{axis == 0 ? sign : 0.0, axis == 1 ? sign : 0.0, axis == 2 ? sign : 0.0};
    hit.t = tmin;
    hit.block = index;
    // Turns the normal back into the scene, the inverse of the rotation used for lo and ld.
    hit.normal = {n.x * b.c - n.z * b.s, n.y, n.x * b.s + n.z * b.c};
    hit.local = AddV(lo, Mul(ld, tmin));
    return true;
}

} // namespace

gen::CPicture MakeBlocks(int nWidth, int nHeight)
{
    const CColor3 red{206, 28, 30}, blue{28, 72, 196}, yellow{246, 192, 18}, green{24, 150, 62}, orange{240, 110, 20};
    // Cubes have side 1, so centres at heights 0.5, 1.5 and 2.5 rest exactly on the floor or on
    // the layer below.
    CBlock blocks[] = {
        {{-1.08, 0.5, 0.0}, 0.10, red, 0, 0},     {{0.0, 0.5, 0.05}, -0.06, blue, 0, 0},
        {{1.10, 0.5, -0.05}, 0.14, yellow, 0, 0}, {{-0.52, 1.5, 0.02}, 0.05, green, 0, 0},
        {{0.56, 1.5, 0.0}, -0.12, orange, 0, 0},  {{0.02, 2.5, 0.0}, 0.30, red, 0, 0},
        {{2.35, 0.5, 1.05}, 0.62, blue, 0, 0},    {{-2.25, 0.5, 1.25}, -0.4, green, 0, 0},
    };
    const int count = static_cast<int>(sizeof(blocks) / sizeof(blocks[0]));
    for (CBlock& b : blocks) {
        b.c = gen::Cos(b.turn);
        b.s = gen::Sin(b.turn);
    }
    const CVec eye{2.6, 3.4, 7.4}, target{0.1, 1.15, 0.2};
    CVec fwd = Unit(Sub(target, eye)), right = Unit(Cross(fwd, {0, 1, 0})), up = Cross(right, fwd);
    const CVec sun = Unit({-0.55, 0.85, 0.45});
    const double focal = 1.55;
    const int kSub = 2;
    gen::CPicture pic(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            CColor3 sum;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    double u = ((x + (sx + 0.5) / kSub) / nWidth - 0.5) * 2.0;
                    // Scaling by height over width keeps pixels square: at 640 by 480, u spans -1
                    // to 1 and v only -0.75 to 0.75.
                    double v = (0.5 - (y + (sy + 0.5) / kSub) / nHeight) * 2.0 * nHeight / nWidth;
                    CVec d = Unit(AddV(Mul(fwd, focal), AddV(Mul(right, u), Mul(up, v))));
                    CHit hit;
                    for (int i = 0; i < count; ++i)
                        HitBlock(blocks[i], eye, d, hit, i);
                    CColor3 c;
                    CVec p, n;
                    double fog = 0.0;
                    if (hit.block >= 0) {
                        const CBlock& b = blocks[hit.block];
                        p = AddV(eye, Mul(d, hit.t));
                        n = hit.normal;
                        // Grain along the block's x; edges worn a little lighter.
                        double gx = hit.local.x * 9.0, gy = (hit.local.y + hit.local.z) * 1.5;
                        double grain = gen::FractalNoise(gx, gy, kSeed + static_cast<std::uint32_t>(hit.block), 3);
                        double ax = std::fabs(hit.local.x), ay = std::fabs(hit.local.y), az = std::fabs(hit.local.z);
                        double m1 = std::max(ax, std::max(ay, az));
                        // The middle one of the three distances. On a face the largest is about
                        // 0.5, so this nears 0.5 only at an edge: for 0.5, 0.47 and 0.1 it is
                        // 0.47, halfway up the ramp.
                        double m2 = ax + ay + az - m1 - std::min(ax, std::min(ay, az));
                        double worn = gen::Smoothstep(0.44, 0.5, m2);
                        c = Mix(Scale(b.paint, 0.9 + 0.16 * grain), CColor3{236, 214, 170}, worn * 0.35);
                    } else if (d.y < 0.0) {
                        // Distance to the plane y = 0; the branch guarantees a negative d.y. With
                        // the eye at 3.4, a d.y of -0.34 gives 10.
                        double t = -eye.y / d.y;
                        p = AddV(eye, Mul(d, t));
                        n = {0, 1, 0};
                        double fibre = gen::FractalNoise(p.x * 4.0, p.z * 1.0, kSeed + 20, 3);
                        c = Mix(CColor3{168, 158, 146}, CColor3{184, 174, 160}, fibre);
                        // The floor curves up into a seamless backdrop in the distance.
                        fog = gen::Smoothstep(5.0, 16.0, t);
                    } else {
                        c = Mix(CColor3{196, 190, 182}, CColor3{150, 150, 156}, gen::Clamp(d.y * 2.0, 0.0, 1.0));
                        sum = Add(sum, c);
                        continue;
                    }
                    // Sun with a hard shadow, plus sky fill.
                    double lambert = std::max(0.0, Dot(n, sun));
                    if (lambert > 0.0) {
                        // Lifts the start off the surface, so rounding cannot make a face shadow
                        // itself.
                        CVec so = AddV(p, Mul(n, 1e-4));
                        CHit shadow;
                        for (int i = 0; i < count; ++i)
                            HitBlock(blocks[i], so, sun, shadow, i);
                        if (shadow.block >= 0)
                            lambert = 0.0;
                    }
                    double fill = 0.42 + 0.18 * n.y;
                    // The fog colour equals the backdrop's colour at d.y = 0, so the far floor
                    // meets it without a seam.
                    c = Mix(Scale(c, fill + 0.75 * lambert), CColor3{196, 190, 182}, fog);
                    sum = Add(sum, c);
                }
            PutGrained(pic, x, y, Scale(sum, 1.0 / (kSub * kSub)), kSeed + 9, 5.0);
        }
    return pic;
}
