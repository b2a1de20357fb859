// Any bytes through the date, amount and phrase recognisers: no crash, no throw, no read
// out of bounds, and a failed recognition always leaves 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/AmountHelper.h"
#include "engine/DateHelper.h"
#include "engine/MatchHelper.h"
#include "platform/Locale.h"

using namespace tessaline;

namespace {

const std::string kGenericPayees =
    "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
    "\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
    "\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const char* order : {"m/d/y", "d/m/y", "y/m/d"}) {
        TDateTime date = -1;
        if (!TDateHelper::ConvertDate(text, date, order, 0)) Check(date == 0);
    }
    TDateHelper::IsDate(text, false);
    TDateHelper::LocateMonth(text);

    // Dates inside text: a failed search leaves 0; a period has both ends; a failed split
    // leaves the outputs as they were.
    TDateTime found = -1;
    if (!TDateHelper::FindDate(text, found)) Check(found == 0);
    TDateTime first = -1, last = -1;
    if (TDateHelper::FindDateRange(text, first, last)) Check(first != 0 && last != 0);
    std::string day1 = "-", day2 = "-";
    if (TDateHelper::TwoDatesTogether(text, day1, day2))
        Check(!day1.empty() && !day2.empty());
    else
        Check(day1 == "-" && day2 == "-");

    for (bool strict : {true, false}) {
        double value = -1;
        if (!TryConvertAmount(text, value, strict)) Check(value == 0);
    }
    ConvertAmount(text);

    TMatchHelper::Match(text, kGenericPayees, false, true, "");
    TMatchHelper::Match(text, kGenericPayees, true, false, text);
    // The input as a phrase list too.
    TMatchHelper::Match("POS PURCHASE 12", text, false, false, "");
    std::vector<std::string> exclude;
    TMatchHelper::MatchList({text, "SHELL"}, text, false, false, "", &exclude, "\"X\"", true, false);
    return 0;
}
