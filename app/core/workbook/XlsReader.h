// XlsReader: the active sheet of a binary .xls workbook (BIFF8, the Excel 97-2003 format)
// read into a TWorkbook, whose number formats then show its cells as for .xlsx.
//
// The compound document is opened with libgsf; the records of its "Workbook" stream are
// read here: from the globals the sheets (BOUNDSHEET), the active one (WINDOW1), the 1904
// date system (DATEMODE), number formats (FORMAT, XF) and shared strings (SST with its
// CONTINUE records); from the active sheet its values (NUMBER, RK, MULRK, LABELSST, LABEL,
// BOOLERR, FORMULA with its cached result and the STRING after a text result). Blank cells
// hold nothing; DIMENSIONS is only a hint and never sizes anything on its own.
//
// A workbook is untrusted input: every record length, offset and index is checked against
// the stream, and damage gives a refusal with a short reason, never a read outside the
// stream. Older formats (BIFF2 to BIFF5) and encrypted workbooks are refused.
//
// Cost: one pass over the globals, one over the active sheet, through a window of 128 KiB;
// memory is the cells and texts read (24 bytes a cell plus its text) and the SST's bytes
// while its strings are taken apart.
#pragma once

#include <string>
#include <string_view>

namespace tessaline::workbook {

class TWorkbook;

// A .xls file; `book` is emptied first and keeps its limits. False, with a short reason in
// `error`, when the file is not a readable BIFF8 workbook or is beyond the limits.
bool ReadXlsFile(const std::string& path, TWorkbook& book, std::string* error = nullptr);
// A .xls file held in memory.
bool ReadXlsBytes(std::string_view file, TWorkbook& book, std::string* error = nullptr);
// The workbook stream alone, without its compound document (tests, fuzzing).
bool ReadXlsStream(std::string_view stream, TWorkbook& book, std::string* error = nullptr);

}  // namespace tessaline::workbook
