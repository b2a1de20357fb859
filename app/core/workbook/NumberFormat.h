// Spreadsheet number formats: a cell's value as the spreadsheet displays it under its
// format code, with the program's locale (decimal and thousands separators, date
// separator, month names).
//
// A format code is parsed once into sections of tokens (a table of token kinds, no
// per-cell parsing); rendering one value is linear in the length of the code, except a
// fraction, which searches denominators up to the placeholder width (at most 999).
// Colour, locale and condition brackets choose or decorate and print nothing (a locale
// tag's currency symbol excepted). Rendering never throws and never reads outside the code.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tessaline::workbook {

// The implied code of a built-in format id; ids 14 and 22 follow the locale's short date
// form. Ids without a fixed code (currency, accounting, East Asian) give "General".
std::string BuiltInFormatCode(int id);

// "General": integers as they are, other values in at most 11 characters, very large or
// very small values in scientific form.
std::string FormatGeneral(double value);

// Day serial to calendar date and time (the 1900 system counts the non-existent
// 29 February 1900 as day 60). False for a serial outside years 1..9999 or negative.
bool SerialToDateTime(double serial, bool date1904, int& year, int& month, int& day, int& hour, int& minute,
                      int& second, double& secondFraction);

class TNumberFormat {
  public:
    explicit TNumberFormat(std::string_view code);
    ~TNumberFormat();
    TNumberFormat(TNumberFormat&&) noexcept;
    TNumberFormat& operator=(TNumberFormat&&) noexcept;

    std::string FormatNumber(double value, bool date1904 = false) const;
    std::string FormatText(std::string_view text) const;
    // True when the code shows dates or times.
    bool IsDateTime() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessaline::workbook
