// Test fixture: every case starts with an empty statement engine and leaves none behind.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/ParsedTransaction.h"

namespace tessaline {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ParsedTransactionStart(); }
    void TearDown() override { ParsedTransactionStop(); }
};

// Names the rows of a table-driven test after their `name` member:
// INSTANTIATE_TEST_SUITE_P(Rows, MyTest, ::testing::ValuesIn(kRows), RowName());
struct RowName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        return info.param.name;
    }
};

}  // namespace tessaline

using tessaline::EngineTest;
using tessaline::RowName;
