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

// A monitor list changing under a run: which windows stay (and which of
// them are re-fitted), which go and which come.
struct ChangeCase {
    const char* pszName;
    std::vector<CRect> before;
    std::vector<CRect> after;
    std::vector<int> kept;
    std::vector<int> added;
    bool bNone;
};

// The test's output names the case, not its bytes.
void PrintTo(const ChangeCase& c, std::ostream* pOut)
{
    *pOut << c.pszName;
}

class CompareMonitorsTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(CompareMonitorsTest, TellsWhatStaysGoesAndComes)
{
    const ChangeCase& c = GetParam();
    const CMonitorChanges changes = CompareMonitors(c.before, c.after);
    EXPECT_EQ(changes.kept, c.kept);
    EXPECT_EQ(changes.added, c.added);
    EXPECT_EQ(changes.IsNone(c.before, c.after), c.bNone);
}

const CRect kWider(0, 0, 1280, 768);

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareMonitorsTest,
    testing::Values(ChangeCase{"Unchanged", {kLeft, kRight}, {kLeft, kRight}, {0, 1}, {}, true},
                    ChangeCase{"ReorderedOnly", {kLeft, kRight}, {kRight, kLeft}, {1, 0}, {}, true},
                    // The whole screen split in two: the left half keeps its corner.
                    ChangeCase{"OneAddedBeside", {kWhole}, {kLeft, kRight}, {0}, {1}, false},
                    ChangeCase{"OneAddedAfter", {kLeft}, {kLeft, kRight}, {0}, {1}, false},
                    ChangeCase{"OneRemoved", {kLeft, kRight}, {kLeft}, {0, -1}, {}, false},
                    ChangeCase{"TheFirstRemoved", {kLeft, kRight}, {kRight}, {-1, 0}, {}, false},
                    ChangeCase{"Resized", {kLeft, kRight}, {kWider, kRight}, {0, 1}, {}, false},
                    // Moved: gone from one place, come in another.
                    ChangeCase{"Moved", {kRight}, {CRect(2048, 0, 3072, 768)}, {-1}, {0}, false},
                    // An unchanged one is never taken for another's resize.
                    ChangeCase{"SameCornerTwice", {kLeft, kWider}, {kWider}, {-1, 0}, {}, false}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.pszName); });

} // namespace
