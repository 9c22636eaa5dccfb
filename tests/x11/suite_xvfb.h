// The one Xvfb the tests of a suite share: the suite's SetUpTestSuite starts
// it and its TearDownTestSuite kills it. PIXSAV_NEED_XVFB at the top of a test
// (or of SetUp) skips the test where Xvfb is not installed and fails it, with
// the reason, where the server did not start.
#pragma once

#include <gtest/gtest.h>
// (before the X headers, whose None macro it would clash with)
#include "tests/x11/harness.h"

#include <memory>
#include <string>

class CSuiteXvfb {
public:
    // Does nothing where Xvfb is not installed.
    void Start(int nWidth, int nHeight)
    {
        if (!CXvfb::IsInstalled())
            return;
        m_pXvfb = std::make_unique<CXvfb>();
        m_strError.clear();
        if (!m_pXvfb->Start(nWidth, nHeight, &m_strError))
            m_strError += " (Xvfb did not start)";
    }
    void Stop() { m_pXvfb.reset(); }

    bool IsInstalled() const { return m_pXvfb != nullptr; }
    bool IsRunning() const { return m_pXvfb != nullptr && m_strError.empty(); }
    const std::string& GetError() const { return m_strError; }
    const std::string& GetDisplayName() const { return m_pXvfb->GetDisplayName(); }

private:
    std::unique_ptr<CXvfb> m_pXvfb;
    std::string m_strError;
};

#define PIXSAV_NEED_XVFB(xvfb)                                                                                         \
    do {                                                                                                               \
        if (!(xvfb).IsInstalled())                                                                                     \
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";                                             \
        ASSERT_TRUE((xvfb).GetError().empty()) << (xvfb).GetError();                                                   \
    } while (false)
