// Shared set-up for the date recogniser tests: a fixed clock in 2026 and English defaults.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TestLocales.h"
#include "engine/DateHelper.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Locale.h"
#include "tests/EngineFixture.h"

namespace tessaline::testing {

inline double DateOf(int year, int month, int day) {
    double value = 0;
    EXPECT_TRUE(platform::TryEncodeDate(year, month, day, value));
    return value;
}

// Dates read from text carry 13:00.
inline double RecognisedDate(int year, int month, int day) {
    return DateOf(year, month, day) + 13.0 / 24.0;
}

// Names parameterised cases after their `name` field.
using CaseName = tessaline::RowName;

inline void FixClockYear(int year) {
    platform::SetFixedNow(DateOf(year, 6, 15) + 0.5);
}

// A freshly started engine with the clock in 2026 and English date settings.
class DateHelperTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ResetWith(platform::EnglishLocale());
    }
    void TearDown() override {
        EngineTest::TearDown();
        platform::SetLocale(platform::EnglishLocale());
    }

    static void ResetWith(const platform::LocaleInfo& locale) {
        platform::SetLocale(locale);
        FixClockYear(2026);
        DateHelperReset();
        TDateHelper::SetCurrentYear(2026);
        DefaultYear = 2026;
    }

    // Windows' German short names; "Mär" has a letter outside ASCII.
    static void ExpectRead(const std::string& text, const std::string& order, int year, int month, int day) {
        TDateTime date = 0;
        ASSERT_TRUE(TDateHelper::ConvertDate(text, date, order, 0)) << text;
        EXPECT_DOUBLE_EQ(date, RecognisedDate(year, month, day)) << text;
    }

    static platform::LocaleInfo GermanLocale() { return testlocales::GermanLocale(); }
};

}  // namespace tessaline::testing
