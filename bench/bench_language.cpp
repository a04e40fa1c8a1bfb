// Start-up of the window with hostile language files against a start with none: each case is a
// fresh process (the program's own start: load the file, build and show the window), run in turn
// with the others round after round; the medians of wall time and peak memory are reported. A
// start that takes longer than a minute is stopped and shows as the minute, untranslated.
//   usage: corvanth-bench-language [ROUNDS]
#include "app/frmCVNMain.h"
#include "i18n/unitCVNLanguages.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The section that translates the window; it comes last, after whatever a case adds.
const std::string Translation = "[TCVNMainForm]\r\nExitButton.Caption=&Beenden\r\n";

struct TCase {
    std::string Name;
    std::string File; // empty: no language file
};

void WriteCase(const fs::path& path, const std::string& head, std::size_t repeat,
               const std::string& (*line)(std::size_t, std::string&)) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    std::string buffer;
    for (std::size_t i = 0; i < repeat; ++i)
        out << line(i, buffer);
    out << Translation;
}

std::vector<TCase> MakeCases(const fs::path& folder) {
    std::vector<TCase> cases{{"no language file", ""}};
    const auto add = [&](const char* name, const char* file, const std::string& head,
                         std::size_t repeat,
                         const std::string& (*line)(std::size_t, std::string&)) {
        WriteCase(folder / file, head, repeat, line);
        cases.push_back({name, (folder / file).string()});
    };
    // 14 bytes a section, one key each.
    const auto tinySection = [](std::size_t i, std::string& s) -> const std::string& {
        char text[32];
        std::snprintf(text, sizeof text, "[S%06zu]\na=1\n", i);
        return s = text;
    };
    // 20 bytes a section, one key each.
    const auto smallSection = [](std::size_t i, std::string& s) -> const std::string& {
        char text[32];
        std::snprintf(text, sizeof text, "[S%05zu]\r\nKey=v\r\n", i);
        return s = text;
    };
    const auto comment = [](std::size_t, std::string& s) -> const std::string& {
        return s = ";" + std::string(97, 'x') + "\r\n";
    };
    add("1 MB, 50,000 sections", "sections-1mb.txt", "", 50000, smallSection);
    add("3.9 MB, 280,000 sections", "sections-4mb.txt", "", 280000, tinySection);
    add("6.9 MB, 500,000 sections", "sections-7mb.txt", "", 500000, tinySection);
    add("100 MB of comments", "comments-100mb.txt", "", 1000000, comment);
    add("10 MB caption line", "caption-10mb.txt",
        "[TCVNMainForm]\r\nAboutButton.Caption=" + std::string(10 << 20, 'x') + "\r\n", 0, comment);
    // Captions that would cost much to show as markup or as many lines, in the section that
    // translates the window.
    const auto addCaptions = [&](const std::string& name, const std::string& file,
                                 const std::string& lines) {
        std::ofstream(folder / file, std::ios::binary) << Translation << lines;
        cases.push_back({name, (folder / file).string()});
    };
    for (int depth : {12, 16, 20}) {
        std::string caption;
        for (int i = 0; i < depth; ++i)
            caption += "<table><tr><td>";
        caption += "x";
        for (int i = 0; i < depth; ++i)
            caption += "</td></tr></table>";
        addCaptions(std::to_string(depth) + " nested tables",
                    ("tables-" + std::to_string(depth) + ".txt").c_str(),
                    "FileLabel.Caption=" + caption + "\r\n");
    }
    std::string escapes;
    for (int i = 0; i < 2090000; ++i)
        escapes += "\\n";
    addCaptions("2.09 million \\n, a label", "newlines-label.txt",
                "FileLabel.Caption=" + escapes + "\r\n");
    addCaptions("2.09 million \\n, a button", "newlines-button.txt",
                "AboutButton.Caption=" + escapes + "\r\n");
    return cases;
}

// The program's start, up to a shown window; exit code 0 when it came up translated.
int Child(int argc, char** argv, const char* file) {
    QApplication application(argc, argv);
    if (*file != '\0')
        LoadLanguageFile(QString::fromLocal8Bit(file));
    TCVNMainForm form;
    form.show();
    QApplication::processEvents();
    const bool translated = form.ExitButton->text() == QStringLiteral("&Beenden");
    ReleaseLanguageFile();
    return translated ? 0 : 1;
}

// Seconds after which a start is given up.
constexpr unsigned TimeLimit = 60;

struct TSample {
    double Seconds;
    long PeakKiB;
    bool Translated;
};

TSample Run(const char* self, const TCase& c) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        alarm(TimeLimit); // a start that never ends counts as the limit
        execl(self, self, "--child", c.File.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return {took.count(), usage.ru_maxrss, false};
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
        std::fprintf(stderr, "%s: the start failed\n", c.Name.c_str());
        std::exit(1);
    }
    return {took.count(), usage.ru_maxrss, WEXITSTATUS(status) == 0};
}

template <class T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--child") {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return Child(argc, argv, argv[2]);
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path folder =
        fs::temp_directory_path() / ("corvanth-bench-language-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::vector<TCase> cases = MakeCases(folder);

    std::vector<std::vector<TSample>> samples(cases.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < cases.size(); ++k) {
            // Each round starts at another case, so no case always follows the same one.
            const std::size_t i = (k + round) % cases.size();
            samples[i].push_back(Run("/proc/self/exe", cases[i]));
        }
    fs::remove_all(folder);

    std::printf("%-28s %10s %10s %12s %11s\n", "case (median of runs)", "start s", "+ vs none",
                "peak MiB", "translated");
    double baseSeconds = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<double> seconds;
        std::vector<long> peaks;
        for (const TSample& s : samples[i]) {
            seconds.push_back(s.Seconds);
            peaks.push_back(s.PeakKiB);
        }
        const double median = Median(seconds);
        if (i == 0)
            baseSeconds = median;
        std::printf("%-28s %10.3f %10.3f %12.1f %11s\n", cases[i].Name.c_str(), median,
                    median - baseSeconds, Median(peaks) / 1024.0,
                    samples[i].front().Translated ? "yes" : "no");
    }
    return 0;
}
