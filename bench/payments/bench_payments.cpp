// Figures for the payment routines:
//   StoreUpnQrCode on one order (payload, symbol, BMP) against a bare libzint encode of the same
//   payload in the same run; the ratio should stay at or below 1.3;
//   IsValidIban over 10,000 IBANs, each with its pattern looked up in SIBAN_FMT: the rate.
// Usage: bench_payments [Google Benchmark options]

#include "CompleteOrder.h"
#include "app/dbfrm.h"
#include "common/iban.h"
#include "common/ibanformat.h"
#include "common/text.h"
#include "common/upnqr.h"
#include "common/upnqrstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zint.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

void fillOrder()
{
    for (const auto& c : kCompleteOrder)
        dbform->Obrazci->fieldByName(QLatin1String(c.column)).setValue(c.value);
}

void BM_StoreUpnQrCode(benchmark::State& state)
{
    dbform->Obrazci->open();
    dbform->Obrazci->append();
    fillOrder();
    for (auto _ : state)
        StoreUpnQrCode();
    dbform->Obrazci->cancel();
    dbform->Obrazci->close();
}
BENCHMARK(BM_StoreUpnQrCode)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_ZintEncode(benchmark::State& state)
{
    dbform->Obrazci->open();
    dbform->Obrazci->append();
    fillOrder();
    const QByteArray payload = BuildUpnQrPayload().toUtf8();
    dbform->Obrazci->cancel();
    dbform->Obrazci->close();
    for (auto _ : state) {
        zint_symbol* symbol = ZBarcode_Create();
        symbol->symbology = BARCODE_UPNQR;
        symbol->input_mode = UNICODE_MODE;
        symbol->scale = 1;
        symbol->show_hrt = 0;
        const int rc =
            ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(payload.constData()),
                                       static_cast<int>(payload.size()), 0);
        benchmark::DoNotOptimize(symbol->bitmap);
        ZBarcode_Delete(symbol);
        if (rc >= ZINT_ERROR)
            state.SkipWithError("zint refused the payload");
    }
}
BENCHMARK(BM_ZintEncode)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The IBAN with check digits that make it pass MOD 97-10.
QString withCheckDigits(const QString& country, const QString& bban)
{
    for (int i = 0; i < 100; ++i) {
        const QString iban = country + PadText(QString::number(i), "0", PadMode::Prepend, 2) + bban;
        if (IsValidMod97(iban))
            return iban;
    }
    return {};
}

QString digits(QRandomGenerator& random, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + random.bounded(10));
    return s;
}

// 10,000 IBANs as users write them: mostly Slovenian in groups of four, some from other countries,
// one in ten with wrong check digits.
QStringList sampleIbans()
{
    QRandomGenerator random(20240301);
    QStringList ibans;
    for (int i = 0; i < 10000; ++i) {
        QString iban;
        switch (i % 5) {
        case 0:
            iban = withCheckDigits("DE", digits(random, 18));
            break;
        case 1:
            iban = withCheckDigits("AT", digits(random, 16));
            break;
        default:
            iban = withCheckDigits("SI", digits(random, 15));
        }
        if (i % 10 == 9)
            iban[3] = QChar(u'0' + (iban[3].unicode() - u'0' + 1) % 10);
        QString grouped;
        for (qsizetype k = 0; k < iban.size(); k += 4)
            grouped += (k ? " " : "") + iban.mid(k, 4);
        ibans << grouped;
    }
    return ibans;
}

void BM_IsValidIban(benchmark::State& state)
{
    const QStringList ibans = sampleIbans();
    int valid = 0;
    for (auto _ : state) {
        valid = 0;
        for (const QString& iban : ibans)
            valid += IsValidIban(iban) ? 1 : 0;
    }
    if (valid != 9000)
        state.SkipWithError("unexpected number of valid IBANs");
    state.SetItemsProcessed(state.iterations() * ibans.size());
    state.counters["valid"] = valid;
}
BENCHMARK(BM_IsValidIban)->Unit(benchmark::kMillisecond);

// Prints as the console does and keeps each benchmark's fastest time per iteration over its
// repetitions, which other load on the machine disturbs least, for the ratio.
class Reporter : public benchmark::ConsoleReporter
{
public:
    Reporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedRealTime();
            if (!m_times.count(name) || time < m_times[name])
                m_times[name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& times() const { return m_times; }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    QFile::copy(TRIVELNIK_TEMPLATE_DB, folder + "Database.GDB");
    QFile::setPermissions(folder + "Database.GDB", QFile::ReadOwner | QFile::WriteOwner);
    Tdbform::setProgramFolderForTesting(folder);
    dbform = new Tdbform;
    dbform->DataModuleCreate();

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& t = reporter.times();
    const auto store = t.find("BM_StoreUpnQrCode"), zint = t.find("BM_ZintEncode");
    if (store != t.end() && zint != t.end())
        std::printf("StoreUpnQrCode / bare zint encode, fastest runs: %.3f (target at most 1.3)\n",
                    store->second / zint->second);

    delete dbform;
    dbform = nullptr;
    benchmark::Shutdown();
    return 0;
}
