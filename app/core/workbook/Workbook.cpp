#include "app/core/workbook/Workbook.h"

#include <freexl.h>

#include <algorithm>
#include <cstdio>

#include "platform/Encoding.h"
#include "platform/Files.h"

namespace tessaline::workbook {
namespace {

double DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(era * 146097 + doe - 719468 + 25569);  // days since 1899-12-30
}

}  // namespace

TWorkbook::TWorkbook(const TWorkbookLimits& limits) : limits_(limits) {}

bool TWorkbook::Fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

uint32_t TWorkbook::AddFormat(const std::string& code) {
    for (size_t i = 0; i < formatCodes_.size(); ++i)
        if (formatCodes_[i] == code) return static_cast<uint32_t>(i);
    formatCodes_.push_back(code);
    formats_.emplace_back(code);
    return static_cast<uint32_t>(formats_.size() - 1);
}

bool TWorkbook::Open(const std::string& path, std::string* error) {
    std::string head;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return Fail(error, "cannot read the file");
        char buf[8] = {};
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        head.assign(buf, n);
    }
    if (head.size() >= 4 && head.compare(0, 4, "PK\x03\x04") == 0) {
        std::string bytes;
        if (!platform::ReadFileBytes(path, bytes)) return Fail(error, "cannot read the file");
        if (bytes.size() > limits_.MaxFileBytes) return Fail(error, "file too large");
        return OpenXlsx(bytes, error);
    }
    if (head.size() == 8 && head == std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return ReadXls(path, error);
    return Fail(error, "not a workbook");
}

bool TWorkbook::Finish(std::string* error) {
    const auto before = [](const TCell& a, const TCell& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    };
    if (!std::is_sorted(cells_.begin(), cells_.end(), before))
        std::stable_sort(cells_.begin(), cells_.end(), before);
    lastRow_ = cells_.empty() ? 0 : cells_.back().Row;
    lastCol_ = 0;
    for (const TCell& c : cells_) lastCol_ = std::max<uint32_t>(lastCol_, c.Col);
    if (static_cast<uint64_t>(lastRow_) * lastCol_ > limits_.MaxFields)
        return Fail(error, "used range too large");
    return true;
}

bool TWorkbook::ReadXls(const std::string& path, std::string* error) {
    *this = TWorkbook(limits_);
    const void* handle = nullptr;
    if (freexl_open(path.c_str(), &handle) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        return Fail(error, "damaged workbook");
    }
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return Fail(error, "no sheets");
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK) return Fail(error, "no sheets");
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) return Fail(error, "damaged sheet");
    if (static_cast<uint64_t>(rows) * cols > limits_.MaxFields) return Fail(error, "used range too large");
    // The binary format's dates come as ISO text: shown in the locale's short date form.
    AddFormat("General");
    styleFormat_ = {0, AddFormat(BuiltInFormatCode(14)), AddFormat(BuiltInFormatCode(22)),
                    AddFormat(BuiltInFormatCode(21))};
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) return Fail(error, "damaged cell");
            TCell cell;
            cell.Row = r + 1;
            cell.Col = static_cast<uint16_t>(c + 1);
            switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.Number = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.Number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.Kind = TCellKind::Text;
                    cell.Text = static_cast<uint32_t>(texts_.size());
                    texts_.emplace_back(v.value.text_value ? v.value.text_value : "");
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    const char* t = v.value.text_value ? v.value.text_value : "";
                    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
                    double serial = 0;
                    if (v.type == FREEXL_CELL_TIME && std::sscanf(t, "%d:%d:%d", &h, &mi, &s) == 3) {
                        cell.Style = 3;
                    } else if (std::sscanf(t, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3) {
                        serial = DaysFromCivil(y, mo, d);
                        if (!date1904_ && serial < 61) serial -= 1;  // the 1900 system's 29 February
                        cell.Style = v.type == FREEXL_CELL_DATE ? 1 : 2;
                    } else {
                        cell.Kind = TCellKind::Text;
                        cell.Text = static_cast<uint32_t>(texts_.size());
                        texts_.emplace_back(t);
                        break;
                    }
                    cell.Number = serial + (h * 3600 + mi * 60 + s) / 86400.0;
                    break;
                }
                default:
                    continue;  // empty
            }
            cells_.push_back(cell);
        }
    }
    return Finish(error);
}

std::string TWorkbook::DisplayText(const TCell& cell) const {
    switch (cell.Kind) {
        case TCellKind::Boolean:
            return cell.Number != 0 ? "TRUE" : "FALSE";
        case TCellKind::Error:
            return cell.Text < texts_.size() ? texts_[cell.Text] : std::string();
        case TCellKind::Text: {
            static const std::string kNone;
            const std::string& text = cell.Text < texts_.size() ? texts_[cell.Text] : kNone;
            const uint32_t f = cell.Style < styleFormat_.size() ? styleFormat_[cell.Style] : 0;
            return f == 0 ? text : formats_[f].FormatText(text);
        }
        case TCellKind::Number:
            break;
    }
    const uint32_t f = cell.Style < styleFormat_.size() ? styleFormat_[cell.Style] : 0;
    return formats_.empty() ? FormatGeneral(cell.Number) : formats_[f].FormatNumber(cell.Number, date1904_);
}

void TWorkbook::WriteText(std::string& out, char delimiter, int codePage) const {
    out.clear();
    if (lastRow_ == 0) return;
    out.reserve(static_cast<size_t>(lastRow_) * lastCol_ * 4);
    size_t ci = 0;
    std::string line, field;
    const std::string special{delimiter, '"', '\r', '\n'};
    for (uint32_t r = 1; r <= lastRow_; ++r) {
        line.clear();
        uint32_t tabs = 0;  // delimiters written on this line
        while (ci < cells_.size() && cells_[ci].Row == r) {
            // a position listed twice keeps the later cell
            while (ci + 1 < cells_.size() && cells_[ci + 1].Row == r && cells_[ci + 1].Col == cells_[ci].Col)
                ++ci;
            const TCell& cell = cells_[ci++];
            line.append(cell.Col - 1 - tabs, delimiter);
            tabs = cell.Col - 1u;
            field = DisplayText(cell);
            if (field.find_first_of(special) == std::string::npos) {
                line += field;
            } else {
                line += '"';
                for (char c : field) {
                    if (c == '"') line += '"';
                    line += c;
                }
                line += '"';
            }
        }
        line.append(lastCol_ - 1 - tabs, delimiter);
        line += '\n';
        if (codePage == 0)
            out += line;
        else
            out += platform::EncodeAnsi(line, codePage);
    }
}

}  // namespace tessaline::workbook
