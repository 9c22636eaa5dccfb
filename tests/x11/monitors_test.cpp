// The monitor list a full-screen run covers: monitors that wholly contain
// others are left out, repeats and empty ones dropped, the order kept.
#include <ostream>
#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "platform/x11/monitors.h"

namespace {

struct MonitorCase {
    const char* pszName;
    std::vector<CRect> listed;
    std::vector<CRect> kept;
};

// The test's output names the case, not its bytes.
void PrintTo(const MonitorCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class DropEnclosingMonitorsTest : public testing::TestWithParam<MonitorCase> {};

TEST_P(DropEnclosingMonitorsTest, KeepsOnlyTheSmallestMonitors)
{
    EXPECT_EQ(DropEnclosingMonitors(GetParam().listed), GetParam().kept);
}

const CRect kLeft(0, 0, 1024, 768);
const CRect kRight(1024, 0, 2048, 768);
const CRect kWhole(0, 0, 2048, 768);

INSTANTIATE_TEST_SUITE_P(
    Cases, DropEnclosingMonitorsTest,
    testing::Values(MonitorCase{"One", {kWhole}, {kWhole}}, MonitorCase{"SideBySide", {kLeft, kRight}, {kLeft, kRight}},
                    // A server keeps its whole-screen monitor beside those it is split into.
                    MonitorCase{"WholeScreenBesideItsParts", {kLeft, kRight, kWhole}, {kLeft, kRight}},
                    MonitorCase{"WholeScreenFirst", {kWhole, kRight, kLeft}, {kRight, kLeft}},
                    // Overlapping without containing: both stay (cloned or offset outputs).
                    MonitorCase{"Overlapping",
                                {CRect(0, 0, 1200, 768), CRect(800, 0, 2048, 768)},
                                {CRect(0, 0, 1200, 768), CRect(800, 0, 2048, 768)}},
                    MonitorCase{"Repeated", {kLeft, kLeft, kRight}, {kLeft, kRight}},
                    MonitorCase{"EmptyOnesDropped", {CRect(5, 5, 5, 90), kLeft}, {kLeft}},
                    MonitorCase{"Nothing", {}, {}}),
    [](const testing::TestParamInfo<MonitorCase>& info) { return std::string(info.param.pszName); });

} // namespace
