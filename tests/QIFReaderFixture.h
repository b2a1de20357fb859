// Test fixtures for the readers: a fresh engine and date context per case, and for the
// QIF reader a host that records what the reader hands over.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/QIFParser.h"
#include "tests/DateTestSupport.h"
#include "tests/EngineFixture.h"

namespace tessaline {

// A fresh engine (English locale settings) with the clock in 2026.
class ReaderEngineTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        testing::FixClockYear(2026);
    }
};

class QIFReaderTest : public ReaderEngineTest {
  protected:
    // Delivered transactions stay listed in their accounts, which free them at engine stop.
    std::vector<TParsedTransaction*> items, memorized;
    std::vector<std::unique_ptr<TParsedCategory>> categories;
    std::vector<std::pair<int, int>> loads;
    std::function<bool(int mode, int progress)> answer;  // empty: always go on
    bool withCategoryCallback = true, withMemorizedCallback = true;

    TLoadCallback Load() {
        return [this](int mode, int progress) {
            loads.emplace_back(mode, progress);
            return answer ? answer(mode, progress) : true;
        };
    }
    TImportItemCallback View() {
        return [this](TParsedTransaction* T) { items.push_back(T); };
    }
    TImportCategoryItemCallback ViewCategory() {
        if (!withCategoryCallback) return nullptr;
        return [this](TParsedCategory* C) { categories.emplace_back(C); };
    }
    TImportMemorizedItemCallback ViewMemorized() {
        if (!withMemorizedCallback) return nullptr;
        return [this](TParsedTransaction* T) { memorized.push_back(T); };
    }

    int Read(std::vector<std::string>& lines, const std::string& dateFormat = "m/d/y",
             const std::string& filename = "/home/user/Downloads/statement.qif") {
        return TQIFParser::ParseStrings(lines, filename, Load(), View(), ViewCategory(), ViewMemorized(),
                                        nullptr, dateFormat, "USD");
    }
    int Read(std::vector<std::string>&& lines, const std::string& dateFormat = "m/d/y") {
        return Read(lines, dateFormat);
    }
    int ReadFile(const std::string& path, const std::string& dateFormat = "m/d/y") {
        return TQIFParser::ParseFile(path, Load(), View(), ViewCategory(), ViewMemorized(), nullptr,
                                     dateFormat, "USD");
    }

    static double Day(const TParsedTransaction* T) { return std::floor(T->Date()); }
    static double Ymd(int y, int m, int d) { return testing::DateOf(y, m, d); }
};

}  // namespace tessaline
