// The benchmark's timer: starts programs one after another, round after
// round, and measures each run from outside the process.
//
//   vuq_bench.exe [OPTIONS] --subject LABEL FOLDER PROGRAM [ARGS] ...
//
// Each --subject is a program started in FOLDER (PROGRAM is relative to it);
// the first subject is the yardstick for the ratios, the second one the
// second yardstick for memory. A round starts every subject once, in turn
// (every other round in the reverse order), so that a drift of the machine
// touches them all alike.
//
// Per run:
//  - start: from just before CreateProcess to the first complete paint.
//    "Completely painted" is decided from outside, every --poll ms: the
//    process has a visible top-level window; neither that window nor any
//    visible window below it nor any other visible top-level window of the
//    process has a region waiting to be painted (GetUpdateRect); the
//    program's thread then answers a message sent to its window (WM_NULL
//    with SendMessageTimeout: it is answered only once the thread takes
//    messages again, so start-up work that has yet to change the window
//    holds it back), and a second look still finds nothing to paint. The
//    moment of the answer is the start time: late by at most a poll
//    interval and the answer's round trip. "shown" is the first poll that
//    sees a visible top-level window at all. (WaitForInputIdle would not
//    do under Wine: its event is set the first time the thread waits on
//    its message queue for any reason, during the window's creation too.)
//    For --settle ms afterwards the timer keeps looking: a run in which
//    some window needed painting again is counted under "late" (a
//    repaint that no player action caused, such as a timer's).
//  - peak working set: GetProcessMemoryInfo's PeakWorkingSetSize, read
//    after the settle time and again at the end of the idle time.
//  - idle CPU (in the first --idle-rounds rounds): user and kernel time of
//    the process over --idle seconds, starting after the settle time, with
//    no input given: under Wine those of the Linux process that runs the
//    program (see cpu_ms), on Windows GetProcessTimes. Work that the Wine
//    server does for the process is not in it.
// Then the program is closed as a player closes it (WM_CLOSE to its
// windows), or ended after --timeout seconds.
//
// Output: one line per run on standard error (and in --raw FILE as
// tab-separated values), then a table of medians on standard output.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Subject {
    std::string label, folder, program, args;
    std::string path;   // the program's full path
};

struct Options {
    int rounds = 10;
    int idle_rounds = 3;
    double idle_seconds = 20;
    int poll_ms = 5;
    int settle_ms = 300;
    double timeout_seconds = 60;
    std::string raw;
    std::vector<Subject> subjects;
    bool check = false;
};

struct Run {
    bool ok = false;
    std::string error;
    double shown_ms = -1, painted_ms = -1;
    double clean_ms = -1;    // first poll that found a window shown and nothing to paint
    double answer_ms = -1;   // the program first answered a message sent after such a poll
    bool late = false;
    double peak_mb = -1, peak_end_mb = -1;
    double cpu_ms = -1, idle_wall_ms = -1;
    double start_cpu_ms = -1;
};

LARGE_INTEGER g_freq;

double now_ms() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(g_freq.QuadPart);
}

// --- what the process shows -----------------------------------------------------

struct Scan {
    DWORD pid = 0;
    int visible = 0;       // visible top-level windows with an area
    HWND main = nullptr;   // the first of them
    bool pending = false;  // some visible window of them waits for a paint
    std::vector<HWND> top; // every top-level window of the process
};

BOOL CALLBACK scan_child(HWND h, LPARAM lp) {
    Scan& s = *reinterpret_cast<Scan*>(lp);
    if (IsWindowVisible(h) && GetUpdateRect(h, nullptr, FALSE)) s.pending = true;
    return TRUE;
}

BOOL CALLBACK scan_top(HWND h, LPARAM lp) {
    Scan& s = *reinterpret_cast<Scan*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != s.pid) return TRUE;
    s.top.push_back(h);
    if (!IsWindowVisible(h) || IsIconic(h)) return TRUE;
    RECT r;
    if (!GetWindowRect(h, &r) || r.right <= r.left || r.bottom <= r.top) return TRUE;
    if (!s.visible++) s.main = h;
    if (GetUpdateRect(h, nullptr, FALSE)) s.pending = true;
    EnumChildWindows(h, scan_child, lp);   // every descendant, not just the children
    return TRUE;
}

Scan scan(DWORD pid) {
    Scan s;
    s.pid = pid;
    EnumWindows(scan_top, reinterpret_cast<LPARAM>(&s));
    return s;
}

double peak_mb(HANDLE process) {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    if (!GetProcessMemoryInfo(process, &pmc, sizeof pmc) || pmc.PeakWorkingSetSize == 0) return -1;
    return double(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// --- CPU time ----------------------------------------------------------------------
// Under Wine, GetProcessTimes answers for another process with the caller's
// own times (Wine 8), so the times come from the Linux process that runs the
// program: Wine shows the host's /proc as Z:\proc, and the program's Linux
// process has the program file's Windows path among its arguments. Its
// utime and stime count every thread of it (under user-mode emulation the
// emulator's work too). On Windows, where there is no such folder,
// GetProcessTimes answers.

std::string read_whole(const std::string& file) {
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string out;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    CloseHandle(h);
    return out;
}

// The fields of /proc/PID/stat after the command name: [0] is the state,
// [11] utime, [12] stime, [19] starttime (Linux's numbering minus 3).
std::vector<std::string> stat_fields(int pid) {
    const std::string stat = read_whole("Z:\\proc\\" + std::to_string(pid) + "\\stat");
    std::vector<std::string> fields;
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return fields;
    size_t at = close + 1;
    while (at < stat.size()) {
        while (at < stat.size() && stat[at] == ' ') ++at;
        const size_t end = stat.find_first_of(" \n", at);
        if (at < stat.size()) fields.push_back(stat.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return fields;
}

// The newest Linux process whose arguments hold `path`; 0 when none.
int linux_pid(const std::string& path) {
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &fd);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int best = 0;
    unsigned long long best_start = 0;
    do {
        char* end = nullptr;
        const long pid = std::strtol(fd.cFileName, &end, 10);
        if (pid <= 0 || *end) continue;
        const std::string args = read_whole(std::string("Z:\\proc\\") + fd.cFileName + "\\cmdline");
        bool named = false;
        for (size_t at = 0; at < args.size() && !named;) {
            const size_t stop = std::min(args.find('\0', at), args.size());
            named = lstrcmpiA(args.substr(at, stop - at).c_str(), path.c_str()) == 0;
            at = stop + 1;
        }
        if (!named) continue;
        const std::vector<std::string> f = stat_fields(int(pid));
        const unsigned long long start = f.size() > 19 ? std::strtoull(f[19].c_str(), nullptr, 10) : 0;
        if (!best || start > best_start) {
            best = int(pid);
            best_start = start;
        }
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return best;
}

// User and kernel time of the program so far, in ms; -1 when unknown.
double cpu_ms(HANDLE process, int pid) {
    if (pid) {
        const std::vector<std::string> f = stat_fields(pid);
        if (f.size() <= 12) return -1;
        // Clock ticks of 10 ms: USER_HZ is 100 on x86 Linux.
        return 10.0 * double(std::strtoull(f[11].c_str(), nullptr, 10) + std::strtoull(f[12].c_str(), nullptr, 10));
    }
    if (GetFileAttributesA("Z:\\proc\\self") != INVALID_FILE_ATTRIBUTES) return -1;   // Wine, process not found
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return -1;
    auto ms = [](const FILETIME& f) {
        return double((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

void close_program(const PROCESS_INFORMATION& pi, double timeout_seconds) {
    if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
        for (HWND h : scan(pi.dwProcessId).top)
            if (IsWindowVisible(h)) PostMessageA(h, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(pi.hProcess, DWORD(timeout_seconds * 1000)) != WAIT_OBJECT_0) {
            std::fprintf(stderr, "vuq_bench: the program did not end when closed: ended\n");
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, 10000);
        }
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

Run run_once(const Subject& s, const Options& o, bool idle) {
    Run run;
    std::string line = "\"" + s.path + "\"";
    if (!s.args.empty()) line += " " + s.args;
    std::vector<char> command(line.begin(), line.end());
    command.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};

    const double t0 = now_ms();
    if (!CreateProcessA(s.path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, s.folder.c_str(),
                        &si, &pi)) {
        run.error = "CreateProcess failed, error " + std::to_string(GetLastError());
        return run;
    }
    bool complete = false;
    while (!complete) {
        const double t = now_ms();
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
            run.error = "the program ended before it was painted";
            close_program(pi, o.timeout_seconds);
            return run;
        }
        if (t - t0 > o.timeout_seconds * 1000) {
            run.error = "not completely painted after the time-out";
            close_program(pi, o.timeout_seconds);
            return run;
        }
        const Scan sc = scan(pi.dwProcessId);
        if (sc.visible > 0 && run.shown_ms < 0) run.shown_ms = t - t0;
        if (sc.visible > 0 && !sc.pending) {
            if (run.clean_ms < 0) run.clean_ms = t - t0;
            // Nothing waits to be painted. The program's thread has reached
            // its message loop when it answers a message sent now (start-up
            // work that has yet to change the window holds the answer back),
            // and a second look shows whether a paint became due meanwhile.
            DWORD_PTR result = 0;
            if (SendMessageTimeoutA(sc.main, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) {
                const double answered = now_ms() - t0;
                if (run.answer_ms < 0) run.answer_ms = answered;
                const Scan again = scan(pi.dwProcessId);
                if (again.visible > 0 && !again.pending) {
                    run.painted_ms = answered;
                    complete = true;
                }
            }
        }
        if (!complete) Sleep(DWORD(o.poll_ms));
    }
    const double settle_end = now_ms() + o.settle_ms;
    while (now_ms() < settle_end) {
        Sleep(DWORD(o.poll_ms));
        if (scan(pi.dwProcessId).pending) run.late = true;
    }
    const int pid = linux_pid(s.path);
    run.start_cpu_ms = cpu_ms(pi.hProcess, pid);
    run.peak_mb = peak_mb(pi.hProcess);
    if (idle) {
        const double c0 = cpu_ms(pi.hProcess, pid), w0 = now_ms();
        Sleep(DWORD(o.idle_seconds * 1000));
        const double c1 = cpu_ms(pi.hProcess, pid), w1 = now_ms();
        if (c0 >= 0 && c1 >= 0) run.cpu_ms = c1 - c0;
        run.idle_wall_ms = w1 - w0;
        run.peak_end_mb = peak_mb(pi.hProcess);
    }
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
        run.error = "the program ended by itself during the run";
        close_program(pi, o.timeout_seconds);
        return run;
    }
    close_program(pi, o.timeout_seconds);
    run.ok = true;
    return run;
}

// --- figures --------------------------------------------------------------------------

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string fmt(const char* format, double v) {
    if (v < 0) return "-";
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

std::string fmt_signed(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%+.1f", v);
    return b;
}

void usage() {
    std::fprintf(stderr,
                 "usage: vuq_bench [--rounds N] [--idle-rounds M] [--idle SECONDS] [--poll MS] [--settle MS]\n"
                 "                 [--timeout SECONDS] [--raw FILE] [--check]\n"
                 "                 --subject LABEL FOLDER PROGRAM [ARGS] ...\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](int needed) { return i + needed < argc; };
        if (a == "--rounds" && value(1)) o.rounds = std::atoi(argv[++i]);
        else if (a == "--idle-rounds" && value(1)) o.idle_rounds = std::atoi(argv[++i]);
        else if (a == "--idle" && value(1)) o.idle_seconds = std::atof(argv[++i]);
        else if (a == "--poll" && value(1)) o.poll_ms = std::atoi(argv[++i]);
        else if (a == "--settle" && value(1)) o.settle_ms = std::atoi(argv[++i]);
        else if (a == "--timeout" && value(1)) o.timeout_seconds = std::atof(argv[++i]);
        else if (a == "--raw" && value(1)) o.raw = argv[++i];
        else if (a == "--check") o.check = true;
        else if (a == "--subject" && value(4)) {
            Subject s;
            s.label = argv[++i];
            s.folder = argv[++i];
            s.program = argv[++i];
            s.args = argv[++i];
            o.subjects.push_back(s);
        } else {
            return false;
        }
    }
    return o.rounds > 0 && o.idle_rounds >= 0 && o.idle_seconds > 0 && o.poll_ms > 0 && o.settle_ms >= 0 &&
           !o.subjects.empty();
}

bool resolve(Subject& s) {
    char full[MAX_PATH];
    if (!GetFullPathNameA(s.folder.c_str(), MAX_PATH, full, nullptr)) return false;
    s.folder = full;
    const std::string program = s.folder + "\\" + s.program;
    if (!GetFullPathNameA(program.c_str(), MAX_PATH, full, nullptr)) return false;
    s.path = full;
    return GetFileAttributesA(s.path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The timer's own check (--check with two subjects, bare_window.exe late
// and bare_window.exe busy): each of the two signs of a complete paint must
// hold a run back on its own. "late" shows its window and answers every
// message but the paint for a second: its window must be seen waiting for
// its paint. "busy" shows and paints its window, then is busy for a second
// before it waits for messages: it must be seen not answering them.
int self_check(const Options& o) {
    if (o.subjects.size() != 2) {
        std::printf("check: give two subjects, bare_window late and bare_window busy\n");
        return 2;
    }
    int failed = 0;
    for (int k = 0; k < 2; ++k) {
        const Run r = run_once(o.subjects[size_t(k)], o, false);
        const char* what = k == 0 ? "late" : "busy";
        if (!r.ok) {
            std::printf("check: %s: FAILED: %s\n", what, r.error.c_str());
            failed = 1;
            continue;
        }
        std::printf("check: %s: window shown after %.0f ms, nothing left to paint after %.0f ms, answering "
                    "messages after %.0f ms, completely painted after %.0f ms\n",
                    what, r.shown_ms, r.clean_ms, r.answer_ms, r.painted_ms);
        const double held = k == 0 ? r.clean_ms : r.answer_ms;
        if (held < r.shown_ms + 900 || r.painted_ms < held) {
            std::printf("check: %s: FAILED: the run was taken as painted while its %s\n", what,
                        k == 0 ? "window waited for its paint" : "program was busy");
            failed = 1;
        }
    }
    if (!failed) std::printf("check: ok\n");
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    QueryPerformanceFrequency(&g_freq);
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    for (Subject& s : o.subjects) {
        if (!resolve(s)) {
            std::fprintf(stderr, "vuq_bench: no program %s in %s\n", s.program.c_str(), s.folder.c_str());
            return 2;
        }
    }
    timeBeginPeriod(1);
    if (o.check) return self_check(o);

    FILE* raw = o.raw.empty() ? nullptr : std::fopen(o.raw.c_str(), "w");
    if (raw)
        std::fprintf(raw, "round\tsubject\tok\tshown_ms\tpainted_ms\tlate\tpeak_mb\tstart_cpu_ms\tidle_cpu_ms\t"
                          "idle_wall_ms\tpeak_end_mb\terror\n");

    // One run of each first, not counted: the first start of a program
    // after a build pays for the file cache and Wine's own first-time work.
    for (const Subject& s : o.subjects) {
        const Run r = run_once(s, o, false);
        std::fprintf(stderr, "warm-up  %-28s %s\n", s.label.c_str(), r.ok ? "ok" : r.error.c_str());
    }

    const size_t n = o.subjects.size();
    std::vector<std::vector<Run>> runs(n);
    for (int round = 0; round < o.rounds; ++round) {
        const bool idle = round < o.idle_rounds;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = round % 2 ? n - 1 - k : k;
            const Subject& s = o.subjects[i];
            const Run r = run_once(s, o, idle);
            runs[i].push_back(r);
            if (r.ok)
                std::fprintf(stderr, "round %2d %-28s shown %7.0f ms  painted %7.0f ms%s  peak %6.1f MB%s\n",
                             round + 1, s.label.c_str(), r.shown_ms, r.painted_ms, r.late ? " (late paint)" : "",
                             r.peak_mb,
                             idle ? (r.cpu_ms >= 0 ? ("  idle " + fmt("%.0f", r.cpu_ms) + " ms CPU in " +
                                                      fmt("%.1f", r.idle_wall_ms / 1000) + " s")
                                                         .c_str()
                                                   : "  idle CPU unknown")
                                  : "");
            else
                std::fprintf(stderr, "round %2d %-28s FAILED: %s\n", round + 1, s.label.c_str(), r.error.c_str());
            if (raw) {
                std::fprintf(raw, "%d\t%s\t%d\t%.1f\t%.1f\t%d\t%.2f\t%.0f\t%.0f\t%.0f\t%.2f\t%s\n", round + 1,
                             s.label.c_str(), r.ok ? 1 : 0, r.shown_ms, r.painted_ms, r.late ? 1 : 0, r.peak_mb,
                             r.start_cpu_ms, r.cpu_ms, r.idle_wall_ms, r.peak_end_mb, r.error.c_str());
                std::fflush(raw);
            }
        }
    }
    if (raw) std::fclose(raw);

    // --- the table ---------------------------------------------------------------
    // Ratios and differences are medians over the rounds of the per-round
    // figures (both runs of a round succeeded), so a slow stretch of the
    // machine that hits one round does not tilt them.
    auto per_round = [&](size_t i, size_t base, auto figure) {
        std::vector<double> v;
        for (size_t r = 0; r < runs[i].size() && r < runs[base].size(); ++r)
            if (runs[i][r].ok && runs[base][r].ok) v.push_back(figure(runs[i][r], runs[base][r]));
        return v;
    };
    std::printf("\n%d rounds (medians; x and + against subject 1 and 2 are medians of the per-round figures),\n"
                "idle CPU over %.0f s in the first %d rounds; late = runs with a repaint within %d ms after the "
                "first complete paint\n\n",
                o.rounds, o.idle_seconds, std::min(o.idle_rounds, o.rounds), o.settle_ms);
    std::printf("    %-26s %6s %9s %7s %5s %8s %8s %8s %11s %10s %8s\n", "", "ok", "shown ms", "painted", "late",
                "x [1]", "peak MB", "+MB [1]", "+MB [2]", "idle CPU", "peak end");
    for (size_t i = 0; i < n; ++i) {
        std::vector<double> shown, painted, peak, cpu_pct, peak_end;
        int ok = 0, late = 0;
        bool cpu_known = true;
        for (const Run& r : runs[i]) {
            if (!r.ok) continue;
            ++ok;
            late += r.late;
            shown.push_back(r.shown_ms);
            painted.push_back(r.painted_ms);
            if (r.peak_mb >= 0) peak.push_back(r.peak_mb);
            if (r.idle_wall_ms > 0) {
                // A program that used no CPU at all to start cannot be: the
                // times of other processes are not available here.
                if (r.cpu_ms < 0 || r.start_cpu_ms <= 0) cpu_known = false;
                else cpu_pct.push_back(100.0 * r.cpu_ms / r.idle_wall_ms);
                if (r.peak_end_mb >= 0) peak_end.push_back(r.peak_end_mb);
            }
        }
        const double ratio = median(per_round(i, 0, [](const Run& a, const Run& b) {
            return a.painted_ms / b.painted_ms;
        }));
        auto extra = [&](size_t base) {
            if (base >= n) return std::string("-");
            std::vector<double> v = per_round(i, base, [](const Run& a, const Run& b) {
                return a.peak_mb - b.peak_mb;
            });
            return v.empty() ? std::string("-") : fmt_signed(median(v));
        };
        std::string cpu = "-";
        if (!cpu_known) cpu = "unknown";
        else if (!cpu_pct.empty()) cpu = fmt("%.2f %%", median(cpu_pct));
        std::printf("[%zu] %-26s %3d/%-2zu %9s %7s %5d %8s %8s %8s %8s %11s %10s\n", i + 1, o.subjects[i].label.c_str(),
                    ok, runs[i].size(), fmt("%.0f", median(shown)).c_str(), fmt("%.0f", median(painted)).c_str(),
                    late, fmt("%.2f", ratio).c_str(), fmt("%.1f", median(peak)).c_str(), extra(0).c_str(),
                    extra(1).c_str(), cpu.c_str(), fmt("%.1f", median(peak_end)).c_str());
    }
    int failed = 0;
    for (const auto& v : runs)
        for (const Run& r : v) failed += !r.ok;
    return failed ? 1 : 0;
}
