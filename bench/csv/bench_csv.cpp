// Loads a file of about 100 MB of payment-order lines with TCsv and reads every field in the
// import's order (line by line), and compares the time with Python's csv module reading and
// touching every field of the same file, and with wc -l. Peak memory is measured in a fresh
// process that does only the load and the reads. The runs alternate which of TCsv and Python goes
// first; each figure is the median of the runs with the lowest and highest in brackets, and beside
// each side's wall time stands the CPU time its process used for the same work.
//
//   bench_csv [megabytes] [runs, 5 unless given]
//
// The file is UTF-8 with ';' as separator, about 20 columns a line, Slovenian text, some fields
// enclosed in double quotes.

#include "import/CSV.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// The pools hold values with a quote, a comma or ';' (one name and one purpose), so Field must
// enclose some values and double the quotes inside them.
const char* const Names[] = {"Janez Novak",
                             "Marija Horvat",
                             "Jože Kovačič",
                             "Ana Krajnc",
                             "Franc Zupančič",
                             "Špela Potočnik",
                             "Žiga Kovač",
                             "Nataša Mlakar",
                             "Boštjan Vidmar",
                             "Mojca Golob",
                             "Gostilna \"Pri Čolnarju\" d.o.o.",
                             "Elektro Ljubljana d.d.",
                             "Komunala Šoštanj, d.o.o."};
const char* const Streets[] = {
    "Slovenska cesta",  "Trubarjeva ulica", "Cankarjeva ulica", "Ulica heroja Šercerja",
    "Prešernova cesta", "Tržaška cesta",    "Šmartinska cesta", "Žabjak"};
const char* const Places[] = {"1000 Ljubljana",  "2000 Maribor",       "3000 Celje",
                              "4000 Kranj",      "5000 Nova Gorica",   "6000 Koper",
                              "8000 Novo mesto", "9000 Murska Sobota", "3325 Šoštanj"};
const char* const Purposes[] = {"Plačilo računa",
                                "Članarina za leto 2024",
                                "Najemnina; poslovni prostor",
                                "Vračilo predujma",
                                "Komunalne storitve, oktober",
                                "Šolnina za otroka",
                                "Dobava električne energije",
                                "Obresti po pogodbi št. 12/2024"};
const char* const Codes[] = {"OTHR", "SUPP", "RENT", "ELEC", "GOVT", "TAXS", "SALA", "WTER"};

// Builds the prefix followed by 15 digits, each drawn as random() % 10, so every value is 19
// characters long.
std::string Iban(std::mt19937& random)
{
    std::string iban = "SI56";
    for (int i = 0; i < 15; ++i) {
        iban += static_cast<char>('0' + random() % 10);
    }
    return iban;
}

// A field written as a spreadsheet writes it: enclosed when it holds the separator or a quote,
// and now and then enclosed anyway.
std::string Field(const std::string& value, std::mt19937& random)
{
    // The && stops early, so random() is drawn only for values without ';' or '"'. That draw
    // encloses about one value in five, and how many draws a line takes depends on what it holds.
    const bool needs = value.find_first_of(";\"") != std::string::npos;
    if (!needs && random() % 5 != 0) {
        return value;
    }
    std::string enclosed = "\"";
    // Each quote inside is doubled, so `Gostilna "Pri Čolnarju" d.o.o.` is written as `"Gostilna
    // ""Pri Čolnarju"" d.o.o."`.
    for (const char c : value) {
        enclosed += c;
        if (c == '"') {
            enclosed += '"';
        }
    }
    return enclosed + "\"";
}

// N is deduced from the array, and random() % N gives an index from 0 to N-1.
template <typename T, size_t N>
const char* Pick(const T (&list)[N], std::mt19937& random)
{
    return list[random() % N];
}

QByteArray OrderLine(std::mt19937& random)
{
    // There are twenty fields, and the last one is empty. The amount always has two digits after
    // the comma (10 + random() % 90, so for example "4321,57"). The date always has a one-digit
    // month (for example "15.03.2024").
    std::vector<std::string> fields = {
        Pick(Names, random),
        std::string(Pick(Streets, random)) + " " + std::to_string(1 + random() % 120),
        Pick(Places, random),
        Iban(random),
        "SI12",
        std::to_string(100000 + random() % 900000) + "-" + std::to_string(random() % 1000),
        std::to_string(random() % 100000) + "," + std::to_string(10 + random() % 90),
        Pick(Codes, random),
        Pick(Purposes, random),
        "15.0" + std::to_string(1 + random() % 9) + ".2024",
        Pick(Names, random),
        std::string(Pick(Streets, random)) + " " + std::to_string(1 + random() % 120),
        Pick(Places, random),
        Iban(random),
        "LJBASI2X",
        "SI00",
        std::to_string(random() % 10000000),
        "SI",
        random() % 2 ? "1" : "0",
        "",
    };
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        // A separator goes before every field except the first, so the 20 fields give 19
        // separators and the line ends in ';' before the CRLF.
        if (i)
            line += ';';
        line += Field(fields[i], random);
    }
    line += "\r\n";
    return QByteArray::fromStdString(line);
}

// Reads a line such as "VmHWM:   123456 kB" and returns its first number times 1024 (126418944
// here). It returns 0 when the file can't be read or the key is missing.
double Vm(const char* key)
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(static_cast<qsizetype>(std::strlen(key)))
                       .trimmed()
                       .split(' ')
                       .first()
                       .toDouble() *
                   1024;
        }
    }
    return 0;
}

// Counts the CPU time of every thread of the process, as seconds plus nanoseconds.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The measured work, in a fresh process: prints seconds, peak memory, fields, characters and CPU
// seconds.
int Measure(const QString& fileName)
{
    // The peak is taken before the load as well, so main can print what the process held before
    // any work. The printed order is seconds, peak, before, fields, characters and CPU, and main
    // reads these as m[0] to m[5].
    const double before = Vm("VmHWM:");
    QElapsedTimer timer;
    const double cpu = CpuSeconds();
    timer.start();
    TCsv csv(QLatin1Char(';'), true, QLatin1Char('"'));
    csv.LoadUtf8File(fileName);
    qint64 fields = 0;
    qint64 characters = 0;
    // Fields and characters are summed only so that main can check TCsv against Python. Their
    // printed totals must match Python's exactly.
    for (qint32 i = 0; i < csv.LineCount(); ++i) {
        const qint32 count = csv.FieldCount(i);
        for (qint32 j = 0; j < count; ++j) {
            characters += csv.Fields(i, j).size();
            ++fields;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%.6f %.0f %.0f %lld %lld %.6f\n", seconds, Vm("VmHWM:"), before,
                static_cast<long long>(fields), static_cast<long long>(characters), CpuSeconds() - cpu);
    return 0;
}

// With newline='' the csv module handles CRLF and line breaks inside quoted fields itself.
// utf-8-sig drops a signature at the start of the file. It prints wall time, fields, characters
// and CPU time, which main reads as p[0] to p[3].
const char* const PythonReader = R"(
import csv, sys, time
start = time.perf_counter()
cpu = time.process_time()
fields = characters = 0
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    for row in csv.reader(f, delimiter=';', quotechar='"'):
        for value in row:
            characters += len(value)
            fields += 1
print('%.6f %d %d %.6f' % (time.perf_counter() - start, fields, characters, time.process_time() - cpu))
)";

// Waits with no timeout and ends the whole bench when the child fails or exits non-zero. The wall
// time includes starting the process. simplified() drops the trailing newline, so split gives one
// entry per printed number.
QList<QByteArray> Run(const QString& program, const QStringList& arguments, double* wall = nullptr)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed (%s, exit code %d): %s\n", qPrintable(program),
                     qPrintable(process.errorString()), process.exitCode(),
                     process.readAllStandardError().constData());
        std::exit(1);
    }
    if (wall) {
        *wall = timer.nsecsElapsed() / 1e9;
    }
    return process.readAllStandardOutput().simplified().split(' ');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // main starts this same executable with --measure, so each load runs in a fresh process whose
    // peak memory covers only that load.
    if (args.size() == 3 && args[1] == "--measure") {
        return Measure(args[2]);
    }
    const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 100;
    // At least one run: a bad or zero count becomes 1.
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;

    QTemporaryDir dir;
    // The folder and file are kept only when BENCH_CSV_KEEP is set and not empty.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_CSV_KEEP"));
    const QString fileName = dir.filePath("orders.csv");
    {
        QFile file(fileName);
        file.open(QIODevice::WriteOnly);
        // The fixed seed makes every run of this program write the same lines for the same size.
        std::mt19937 random(2024);
        QByteArray chunk;
        qint64 written = 0;
        file.write("\xEF\xBB\xBF");
        // Lines build up until the buffer passes 1 MiB (1048576 bytes). written grows only on
        // those writes, so a 100 MB target ends after about 96 writes, a little above 100000000
        // bytes. The three leading bytes are not counted.
        while (written < megabytes * 1000 * 1000) {
            chunk += OrderLine(random);
            if (chunk.size() > (1 << 20)) {
                written += file.write(chunk);
                chunk.clear();
            }
        }
        written += file.write(chunk);
    }
    // The size read back from disk is what the MB figure and the peak/size ratio use.
    const double size = static_cast<double>(QFile(fileName).size());
    std::printf("file: %.1f MB\n", size / 1e6);

    std::vector<double> ours, python, wc, oursCpu, pythonCpu, ratios;
    double peak = 0, baseline = 0;
    for (int run = 0; run < runs; ++run) {
        QList<QByteArray> m, p;
        const auto measureOurs = [&] { m = Run(app.applicationFilePath(), {"--measure", fileName}); };
        const auto measurePython = [&] { p = Run("python3", {"-c", PythonReader, fileName}); };
        // Even runs put TCsv first and odd runs put Python first, so with 5 runs TCsv leads three
        // times.
        if (run % 2 == 0) {
            measureOurs();
            measurePython();
        } else {
            measurePython();
            measureOurs();
        }
        ours.push_back(m[0].toDouble());
        oursCpu.push_back(m[5].toDouble());
        // Only the last run's peak and baseline are kept and printed.
        peak = m[1].toDouble();
        baseline = m[2].toDouble();
        python.push_back(p[0].toDouble());
        pythonCpu.push_back(p[3].toDouble());
        ratios.push_back(ours.back() / python.back());
        // The counts are compared as printed text. Any difference ends the bench with 1 before wc
        // runs.
        if (m[3] != p[1] || m[4] != p[2]) {
            std::fprintf(stderr, "fields or characters differ: TCsv %s %s, Python %s %s\n", m[3].constData(),
                         m[4].constData(), p[1].constData(), p[2].constData());
            return 1;
        }
        double wall = 0;
        // wc's time comes from Run and includes starting the process. The two readers time
        // themselves, which leaves out process and interpreter start.
        Run("wc", {"-l", fileName}, &wall);
        wc.push_back(wall);
        std::printf(
            "run %d (%s first): TCsv %.3f s (CPU %.3f s), Python csv %.3f s (CPU %.3f s), wc -l %.3f s "
            "(%s fields)\n",
            run + 1, run % 2 == 0 ? "TCsv" : "Python", ours.back(), oursCpu.back(), python.back(),
            pythonCpu.back(), wc.back(), m[3].constData());
    }
    // Takes a copy and sorts it. {3,1,2,4} sorts to 1,2,3,4, h is 2, and the median is (2+3)/2 =
    // 2.5. runs is at least 1, so v is never empty.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t h = v.size() / 2;
        return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
    };
    const auto spread = [&](const std::vector<double>& v, const char* format) {
        return QString::asprintf(format, median(v), *std::min_element(v.begin(), v.end()),
                                 *std::max_element(v.begin(), v.end()));
    };
    std::printf(
        "TCsv %s (CPU %s), Python csv %s (CPU %s), wc -l %s\n",
        qPrintable(spread(ours, "%.3f s [%.3f-%.3f]")), qPrintable(spread(oursCpu, "%.3f s [%.3f-%.3f]")),
        qPrintable(spread(python, "%.3f s [%.3f-%.3f]")), qPrintable(spread(pythonCpu, "%.3f s [%.3f-%.3f]")),
        qPrintable(spread(wc, "%.3f s [%.3f-%.3f]")));
    // The ratio of the medians can differ from each run's own ratio. The spread shows the range of
    // those per-run ratios.
    std::printf(
        "ratio TCsv / Python csv: %.3f of the medians, the runs' own %s (target at most 0.33); of CPU "
        "time %.3f\n",
        median(ours) / median(python), qPrintable(spread(ratios, "%.3f [%.3f-%.3f]")),
        median(oursCpu) / median(pythonCpu));
    std::printf("ratio TCsv / wc -l: %.1f\n", median(ours) / median(wc));
    // The peak includes the process's memory before loading. For example, 240 MB against a 100 MB
    // file prints 2.40 x.
    std::printf(
        "peak memory: %.1f MB = %.2f x the file (process before loading: %.1f MB; target at most 2.5)\n",
        peak / 1e6, peak / size, baseline / 1e6);
    return 0;
}
