// Test fixture: every case starts with an empty statement engine and leaves none behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/ParsedTransaction.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/Locale.h"

namespace tessaline {

// The process-wide state of a freshly started program: English locale, ANSI code page
// 1252, the real clock, and a started engine (model, dates, QIF targets, column indexes).
inline void StartFreshEngine() {
    platform::SetLocale(platform::EnglishLocale());
    platform::SetAnsiCodePage(1252);
    platform::SetFixedNow(std::nullopt);
    EngineStart();
}
inline void StopEngine() {
    EngineStop();
    platform::SetAnsiCodePage(0);
    platform::SetFixedNow(std::nullopt);
}

// The one engine fixture: every case starts from a fresh program and leaves none behind.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { StartFreshEngine(); }
    void TearDown() override { StopEngine(); }
};

// Names the rows of a table-driven test after their `name` (or `Name`) member:
// INSTANTIATE_TEST_SUITE_P(Rows, MyTest, ::testing::ValuesIn(kRows), RowName());
struct RowName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        if constexpr (requires { info.param.name; })
            return std::string(info.param.name);
        else
            return std::string(info.param.Name);
    }
};

}  // namespace tessaline

using tessaline::EngineTest;
using tessaline::RowName;
