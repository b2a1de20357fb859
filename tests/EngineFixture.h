// Test fixture: every case starts with an empty statement engine and leaves none behind.
#pragma once

#include <gtest/gtest.h>

#include "engine/ParsedTransaction.h"

namespace tessaline {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { ParsedTransactionStart(); }
    void TearDown() override { ParsedTransactionStop(); }
};

}  // namespace tessaline

using tessaline::EngineTest;
