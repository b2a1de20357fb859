// Spreadsheet number formats: a cell's value as the spreadsheet displays it under its
// format code, with the program's locale (decimal and thousands separators, date
// separator, month names).
//
// A format code is parsed once into sections with their layout worked out (FormatCode.h);
// rendering one value is linear in the length of the code, except a fraction, which
// searches denominators up to the placeholder width (at most 999). Numbers show from their
// 15-significant-digit decimal form, as the spreadsheet keeps them; dates and times are
// rounded once, in whole milliseconds, to the finest unit shown. Colour, locale and
// condition brackets choose or decorate and print nothing (a locale tag's currency symbol
// excepted). Rendering never throws and never reads outside the code.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tessaline::workbook {

// The implied code of a built-in format id; ids 14 and 22 follow the locale's short date
// form. Ids without a fixed code (currency, accounting, East Asian) give "General".
std::string BuiltInFormatCode(int id);

// "General": at most 11 characters besides a minus sign, in fixed form where that keeps a
// significant digit (1e-9 up to 1e11), else in scientific form (1.23457E+11).
std::string FormatGeneral(double value);

// The serial of a calendar date and time; false before the date system's first day.
bool DateTimeToSerial(int year, int month, int day, int hour, int minute, int second, int msec, bool date1904,
                      double& serial);

class TNumberFormat {
  public:
    explicit TNumberFormat(std::string_view code);
    ~TNumberFormat();
    TNumberFormat(TNumberFormat&&) noexcept;
    TNumberFormat& operator=(TNumberFormat&&) noexcept;

    std::string FormatNumber(double value, bool date1904 = false) const;
    std::string FormatText(std::string_view text) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace tessaline::workbook
