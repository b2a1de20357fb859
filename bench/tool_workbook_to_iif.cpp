// workbook_to_iif WORKBOOK OUTPUT
//
// Turns a workbook's active sheet into IIF text by the same code as the window's Excel
// command (an existing OUTPUT is replaced), and prints the rows, the time, the rows per
// second (wall and CPU time) and the peak memory. Exit 0 on success; a message and 1 when the workbook cannot
// be read or the output written.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/core/workbook/WorkbookToIIF.h"
#include "platform/Files.h"

using namespace tessaline;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: workbook_to_iif WORKBOOK OUTPUT\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const auto result = workbook::SaveWorkbookAsIIF(
        argv[1], argv[2], [](const std::string&) { return true; }, &error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != workbook::TIIFResult::Created) {
        std::fprintf(stderr, "workbook_to_iif: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string text;
    platform::ReadFileBytes(argv[2], text);
    size_t rows = 0;
    for (char c : text) rows += c == '\n';
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // CPU time as well: on a shared machine the wall time is noisy.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("rows %zu  seconds %.3f  cpu seconds %.3f  rows/s %.0f  rows/cpu-s %.0f  peak MiB %.1f\n",
                rows, seconds, cpu, seconds > 0 ? static_cast<double>(rows) / seconds : 0.0,
                cpu > 0 ? static_cast<double>(rows) / cpu : 0.0,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
