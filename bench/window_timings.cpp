// window_timings STATEMENT [TARGET_INDEX]
//
// Starts the real main window on the offscreen platform and times what a user waits for,
// each step through the handler the window's own controls call, dialogs answered by a
// script:
//   load   Browse with STATEMENT chosen, until the grid has painted its first rows
//   flip   "Change amount sign", until the grid has painted again
//   save   "Convert" into a temporary file (TARGET_INDEX, default the window's target)
//   source the Source tab turned to, until the memo has painted the statement's first lines
//   clear  emptying the list (ClearListView), what the next open spends first
// and prints wall and CPU seconds per step (of the process, and of the window's thread
// alone), the resident memory and the page faults of each step (first touches of fresh
// memory, a large cost on virtual machines), and the peak of the run. Settings and
// folders live in a scratch folder, removed at the end.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Dialogs.h"
#include "app/core/settings_helper.h"
#include "app/fm_form_main.h"
#include "engine/Engine.h"
#include "platform/Folders.h"
#include "platform/Locale.h"

using namespace tessaline;

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds of the whole process (every thread) or of the calling thread alone.
double CpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Resident memory now, in MB (from /proc/self/statm).
double ResidentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double PeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1e3;  // KB on Linux
}

// Runs `step` and prints one row: wall seconds, CPU seconds of the process and of the
// window's thread alone, resident memory afterwards.
template <class Step>
void Timed(const char* name, Step step) {
    const auto wall = Clock::now();
    const double cpu = CpuSeconds();
    const double ui = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const long faults = MinorFaults();
    step();
    const long stepFaults = MinorFaults() - faults;
    const double uiSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ui;
    const double cpuSeconds = CpuSeconds() - cpu;
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - wall).count();
    std::printf("%-6s %9.3f %9.3f %9.3f %10.1f %9ld\n", name, wallSeconds, cpuSeconds, uiSeconds,
                ResidentMB(), stepFaults);
    std::fflush(stdout);
}

// What the user sees after a handler: pending events handled and the grid painted.
void ShowGrid(TfmMain& form) {
    QCoreApplication::processEvents();
    form.grTransactions->viewport()->repaint();
}

int Run(const std::string& statement, int target) {
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("window_timings." + std::to_string(getpid()));
    fs::create_directories(scratch / "Downloads");
    platform::SetAppSupportFolderOverride((scratch / "Support").string());
    platform::SetDownloadsFolderOverride((scratch / "Downloads").string());
    const std::string output = (scratch / "out.QIF").string();

    ScriptedDialogs dialogs;
    SetDialogs(&dialogs);
    int status = 0;
    {
        TfmMain form;
        if (target >= 0) form.cbQIFTarget->setCurrentIndex(target);
        form.show();
        ShowGrid(form);  // the first idle moment opens the dialog once; the script cancels it

        std::printf("%-6s %9s %9s %9s %10s %9s\n", "step", "wall s", "cpu s", "ui s", "rss MB", "faults");
        Timed("load", [&] {
            dialogs.OpenReplies.push_back(std::vector<std::string>{statement});
            form.btBrowseClick();
            ShowGrid(form);
        });
        const int rows = form.GridRowCount();
        Timed("flip", [&] {
            form.btChangeAmountSignClick();
            ShowGrid(form);
        });
        Timed("save", [&] {
            dialogs.SaveReplies.push_back(output);
            form.btSaveClick();
        });
        Timed("source", [&] {
            form.tcMain->setCurrentWidget(form.tsSource);
            QCoreApplication::processEvents();
            form.meSource->viewport()->repaint();
        });
        Timed("clear", [&] {
            form.ClearListView();
            ShowGrid(form);
        });
        std::error_code ec;
        const auto bytes = fs::file_size(output, ec);
        std::printf("rows %d, output %.1f MB, peak rss %.1f MB\n", rows,
                    ec ? 0.0 : static_cast<double>(bytes) / 1e6, PeakMB());
        for (const auto& m : dialogs.Messages) std::fprintf(stderr, "message: %s\n", m.Text.c_str());
        if (rows == 0 || ec) status = 1;
        form.hide();
    }
    SetDialogs(nullptr);
    FinalizeStorage();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: window_timings STATEMENT [TARGET_INDEX]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::InitLocaleFromEnvironment();
    EngineStart();
    int status = 0;
    {
        QApplication app(argc, argv);
        status = Run(argv[1], argc == 3 ? std::atoi(argv[2]) : -1);
    }
    EngineStop();
    return status;
}
