// Test fixture: every case starts with an empty statement engine and leaves none behind.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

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

// A row of a table-driven test names itself by its `name` (or `Name`) member.
template <class Row>
concept NamedByLowerName = requires(const Row& row) {
    std::string_view(row.name);
};
template <class Row>
concept NamedRow = NamedByLowerName<Row> || requires(const Row& row) {
    std::string_view(row.Name);
};

template <NamedRow Row>
std::string_view NameOfRow(const Row& row) {
    if constexpr (NamedByLowerName<Row>)
        return row.name;
    else
        return row.Name;
}

// Names the rows of a table-driven test after their name:
// INSTANTIATE_TEST_SUITE_P(Rows, MyTest, ::testing::ValuesIn(kRows), RowName());
struct RowName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        return std::string(NameOfRow(info.param));
    }
};

// Prints a row as its name, so a listing ("# GetParam() = ...") and a failure message show
// the name, the same in every run, instead of the row's bytes (addresses among them).
// GoogleTest finds it by argument-dependent lookup: a file with tables declares
// `using tessaline::PrintTo;` in the namespace that holds its rows.
template <NamedRow Row>
void PrintTo(const Row& row, std::ostream* os) {
    *os << NameOfRow(row);
}

}  // namespace tessaline

using tessaline::EngineTest;
using tessaline::RowName;
