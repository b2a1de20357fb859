// Fixture of the OFX writer tests: a fresh engine with the writer at its load values, the
// clock at 15 March 2024 12:00:00 and the local zone five hours behind UTC.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/OFXParser.h"
#include "platform/Clock.h"
#include "platform/DateValue.h"
#include "platform/Locale.h"

namespace tessaline::ofxwritertest {

inline double Moment(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0) {
    double v = 0;
    platform::TryEncodeDateTime(y, m, d, hh, nn, ss, 0, v);
    return v;
}

inline const double kNow = Moment(2024, 3, 15, 12, 0, 0);
constexpr int kZoneMinutes = -5 * 60;

// Fills both version lists and selects the entry at `index` of the OFX list.
inline void ChooseOFXVersion(int index) {
    std::vector<std::string> list;
    TOFXParser::FillOFXVersions(list);
    TOFXParser::FillQFXVersions(list);
    TOFXParser::SetOFXVersion(index);
}

class OFXWriterTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        OFXParserWriterStart();
        platform::SetFixedNow(kNow);
        platform::SetFixedUtcOffset(kZoneMinutes);
    }
    void TearDown() override {
        platform::SetFixedNow(std::nullopt);
        platform::SetFixedUtcOffset(std::nullopt);
        platform::SetLocale(platform::EnglishLocale());
        OFXParserWriterStop();
        EngineTest::TearDown();
    }

    static std::vector<std::string> LinesOf(const TOFXLines& lines) {
        std::vector<std::string> out;
        for (std::string_view l : lines.Lines()) out.emplace_back(l);
        return out;
    }
};

// Positions in the filled lists.
enum OFXIndex {
    kRegular = 0,
    kQBOnline,
    kYNAB,
    kIBank,
    kAriett,
    kMSMoney99,
    kGoDaddy,
    kPeachTree,
    kDominio,
    kXero
};
constexpr int kQFXYNAB = 4;

}  // namespace tessaline::ofxwritertest
