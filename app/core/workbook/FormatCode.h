// A number format code parsed once into its sections, for the renderer (NumberFormat.cpp).
//
// Each section is a list of tokens, and everything that rendering a value needs from them
// is worked out here, once per code: which layout the section has (literals only, General,
// digits, scientific, fraction, date and time), the digit placeholders of the integer,
// decimal and exponent parts with the literals between them, grouping, scaling and
// percent, the fraction's whole part and denominator, and the unit a date or time is
// rounded to. Rendering then walks these without looking at the code again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaline::workbook::format {

enum class Tok {
    Literal,   // text as it stands
    Zero,      // "0": a digit, always written
    Hash,      // "#": a digit, only when significant
    Question,  // "?": a digit or a space
    Dot,       // decimal separator
    Comma,     // thousands grouping or scaling, decided by position
    Percent,
    Exp,    // E+ / E-; `n` 1 when the plus sign is written
    Slash,  // fraction bar (number sections; `n` a fixed denominator or 0), date separator (dates)
    At,     // the cell's text
    General,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    AmPm,  // `text` the letters as written: "AM/PM", "am/pm", "A/P", "a/p"
    SubSecond,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
};

struct Token {
    Tok kind;
    int n = 0;         // run length; Exp: 1 with "+"; SubSecond: digits; Slash: fixed denominator
    std::string text;  // literals, AM/PM
};

struct Condition {
    enum Op { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual } op = Equal;
    double value = 0;
    bool Holds(double v) const;
};

// Digit placeholders with the literals around them: literals[i] comes before placeholder i,
// the last literal after the last placeholder (so there is one literal more).
struct DigitRun {
    std::vector<Tok> placeholders;
    std::vector<std::string> literals{std::string()};
};

enum class Layout {
    Literal,     // no digit placeholders: the literals alone
    General,     // "General", with any literals around it
    Digits,      // integer part, optional decimal part
    Scientific,  // mantissa and exponent
    Fraction,    // optional whole part, numerator / denominator
    Date,
};

struct Section {
    std::vector<Token> tokens;
    bool hasCondition = false;
    Condition condition;
    bool isText = false;  // holds "@"
    Layout layout = Layout::Literal;

    // Literal and General sections render from their tokens. Digits, Scientific:
    int percent = 0;  // each "%" multiplies by 100
    int scaling = 0;  // each comma after the last digit divides by 1000
    bool grouping = false;
    DigitRun integer;    // placeholders before the decimal point (and literals)
    bool point = false;  // a decimal separator is written
    DigitRun decimals;   // placeholders after the point; its literals print as they stand
    bool expPlus = false;
    int expDigits = 0;  // "0" placeholders of the exponent: its least number of digits
    std::string expTail;
    // Fraction: literals before and after the whole number (when there is a whole part),
    // the largest denominator tried or a fixed one, and the literals after the denominator.
    bool hasWhole = false;
    std::string wholeBefore, wholeAfter;
    long maxDenominator = 9;
    long fixedDenominator = 0;
    std::string fractionTail;
    // Date: a time is rounded to this many milliseconds (the shown fraction of a second, or
    // a whole second) before any field is taken from it.
    long long roundMs = 1000;
    bool hasAmPm = false;
};

struct Code {
    std::vector<Section> sections;  // at least one, at most four
    bool general = false;           // one section that is General or empty
};

Code Parse(std::string_view code);

// What a token that is neither placeholder nor date part prints as it stands: a literal's
// text, "%", "," or "/"; nothing for the others.
std::string_view LiteralOf(const Token& tk);

inline bool IsDigitTok(Tok k) {
    return k == Tok::Zero || k == Tok::Hash || k == Tok::Question;
}

}  // namespace tessaline::workbook::format
