/*
 * Builds repeatable payment-order rows from a row number. A fixed column table pairs each column
 * name with a function that derives its value from the row, either by cycling through constant
 * arrays or by arithmetic, so the same row always gives the same values. orderSqlValues and
 * orderCsvLine walk that table in order after a leading id, and format each value by its QVariant
 * type for an SQL value list or a semicolon-separated line. processCpuMs reads the process CPU
 * clock so callers can time their work.
 */
#include "orders_fixture.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <ctime>

namespace {
const char* const firstNames[] = {"Janez", "Marija", "Franc", "Ana",  "Jožef", "Irena", "Anton",  "Mojca",
                                  "Marko", "Špela",  "Žiga",  "Nuša", "Luka",  "Urška", "Matjaž", "Tjaša"};
const char* const lastNames[] = {"Novak",    "Horvat", "Kovačič", "Krajnc", "Zupančič",
                                 "Potočnik", "Kovač",  "Mlakar",  "Vidmar", "Golob",
                                 "Turk",     "Kos",    "Božič",   "Žagar",  "Hribar"};
const char* const companies[] = {"Elektro Šušteršič d.o.o.",    "Gradbeništvo Čuk s.p.", "Mizarstvo Žnidar",
                                 "Komunala Škofja Loka d.o.o.", "Računovodstvo Pečar",   "Vrtec Čebelica"};
const char* const streets[] = {
    "Cesta v Mestni log", "Šmartinska cesta", "Trg svobode", "Ulica heroja Šaranoviča",
    "Prešernova ulica",   "Čopova ulica",     "Žabjek"};
const char* const places[][2] = {
    {"1000", "Ljubljana"},           {"2000", "Maribor"},   {"3000", "Celje"}, {"4220", "Škofja Loka"},
    {"6000", "Koper - Capodistria"}, {"8000", "Novo mesto"}};
const char* const purposes[] = {"Plačilo računa št. 2026-", "Najemnina za mesec ", "Članarina društva ",
                                "Vrtec - oskrbnina ", "Komunalne storitve "};
const char* const codes[] = {"OTHR", "RENT", "GDSV", "SUPP", "SCVE"};

// The index wraps modulo the array length, so with the five codes, pick(codes, 7) yields codes[2].
template <typename T, size_t N>
const T& pick(const T (&a)[N], int i)
{
    return a[static_cast<size_t>(i) % N];
}

// Each of the first three groups is 1000 plus a residue below 9000, so it has four digits; the
// last is 100 to 999. For row 2 and salt 3, the first group is 1000 + 17 = 1017. The recipient
// uses salt 3 and the payer salt 11, so their first groups differ by 8 and never match.
QString iban(int row, int salt)
{
    return QStringLiteral("SI56 %1 %2 %3 %4")
        .arg(1000 + (row * 7 + salt) % 9000)
        .arg(1000 + (row * 13 + salt) % 9000)
        .arg(1000 + (row * 17 + salt) % 9000)
        .arg(100 + (row * 19 + salt) % 900);
}

QString text(const QVariant& v)
{
    return v.toString();
}
} // namespace

// The function-local static is built on the first call, and its order is the order both
// serializers emit after the id.
const std::vector<OrderColumn>& orderColumns()
{
    static const std::vector<OrderColumn> cols = {
        {"POLOG", [](int) { return QVariant(0); }},
        {"DVIG", [](int) { return QVariant(0); }},
        {"NUJNO", [](int r) { return QVariant(r % 10 == 0 ? 1 : 0); }},
        {"IZJAVA", [](int) { return QVariant(0); }},
        {"ZNESEK", [](int r) { return QVariant((r * 3779 % 500000) / 100.0 + 1); }},
        {"NAMEN_KODA", [](int r) { return QVariant(QString::fromUtf8(pick(codes, r))); }},
        {"NAMEN", [](int r) { return QVariant(QString::fromUtf8(pick(purposes, r)) + QString::number(r)); }},
        {"DATUM_PLACILA", [](int r) { return QVariant(QDate(2026, 1, 1).addDays(r % 365)); }},
        {"PREJEMNIK_BIC", [](int) { return QVariant(QStringLiteral("LJBASI2X")); }},
        {"PREJEMNIK_IBAN", [](int r) { return QVariant(iban(r, 3)); }},
        {"PREJEMNIK_NAZIV", [](int r) { return QVariant(QString::fromUtf8(pick(companies, r))); }},
        {"PREJEMNIK_NASLOV",
         [](int r) {
             // The offset of 3 into seven streets, like the offset of 1 into six places below,
             // keeps the recipient's address different from the payer's on the same row.
             return QVariant(QString::fromUtf8(pick(streets, r + 3)) + ' ' + QString::number(r % 90 + 1));
         }},
        {"PREJEMNIK_POSTNA", [](int r) { return QVariant(QString::fromUtf8(pick(places, r + 1)[0])); }},
        {"PREJEMNIK_KRAJ", [](int r) { return QVariant(QString::fromUtf8(pick(places, r + 1)[1])); }},
        {"PREJEMNIK_DRZAVA", [](int) { return QVariant(QStringLiteral("Slovenija")); }},
        {"PREJEMNIK_REFERENCA_MODEL", [](int r) { return QVariant(QString(r % 3 ? "SI12" : "SI00")); }},
        {"PREJEMNIK_REFERENCA", [](int r) { return QVariant(QString::number(1000000000000LL + r * 97LL)); }},
        {"PLACNIK_IBAN", [](int r) { return QVariant(iban(r, 11)); }},
        {"PLACNIK_NAZIV",
         [](int r) {
             // Dividing the row by 3 makes the last name change only every third row, while the
             // first name changes on every row.
             return QVariant(QString::fromUtf8(pick(firstNames, r)) + ' ' +
                             QString::fromUtf8(pick(lastNames, r / 3)));
         }},
        {"PLACNIK_NASLOV",
         [](int r) {
             return QVariant(QString::fromUtf8(pick(streets, r)) + ' ' + QString::number(r % 120 + 1));
         }},
        {"PLACNIK_POSTNA", [](int r) { return QVariant(QString::fromUtf8(pick(places, r)[0])); }},
        {"PLACNIK_KRAJ", [](int r) { return QVariant(QString::fromUtf8(pick(places, r)[1])); }},
        {"PLACNIK_REFERENCA_MODEL", [](int) { return QVariant(QStringLiteral("SI99")); }},
        {"PLACNIK_REFERENCA", [](int) { return QVariant(QString()); }},
        {"DATE_CREATE",
         [](int r) {
             // Each row is 97 seconds after the previous one, and DATE_CHANGE below starts five
             // minutes later, so it always trails DATE_CREATE by five minutes.
             return QVariant(QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(static_cast<qint64>(r) * 97));
         }},
        {"DATE_CHANGE",
         [](int r) {
             return QVariant(QDateTime(QDate(2026, 1, 1), QTime(8, 5)).addSecs(static_cast<qint64>(r) * 97));
         }},
    };
    return cols;
}

QString orderSqlValues(int id, int row)
{
    QStringList parts{QString::number(id)};
    for (const OrderColumn& c : orderColumns()) {
        const QVariant v = c.make(row);
        // The value's type chooses its SQL form: numbers stay bare, dates and date-times are
        // quoted, and anything else becomes a quoted string.
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::Double:
            parts << v.toString();
            break;
        case QMetaType::QDate:
            parts << "'" + v.toDate().toString(Qt::ISODate) + "'";
            break;
        case QMetaType::QDateTime:
            parts << "'" + v.toDateTime().toString("yyyy-MM-dd HH:mm:ss") + "'";
            break;
        default:
            // Inner single quotes are doubled, so O'Brien becomes 'O''Brien'. An empty string
            // becomes ''.
            parts << "'" + text(v).replace("'", "''") + "'";
        }
    }
    return parts.join(", ");
}

QString orderCsvLine(int id, int row)
{
    QStringList parts{QString::number(id)};
    for (const OrderColumn& c : orderColumns()) {
        const QVariant v = c.make(row);
        // Date-times use a space between date and time. Every other type, dates included, goes
        // through QVariant::toString.
        QString s =
            v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString("yyyy-MM-dd HH:mm:ss") : text(v);
        // Only fields containing a semicolon or a double quote are wrapped in quotes, with inner
        // quotes doubled, so a"b becomes "a""b".
        if (s.contains(';') || s.contains('"'))
            s = '"' + s.replace("\"", "\"\"") + '"';
        parts << s;
    }
    return parts.join(';');
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds are joined into milliseconds, so 2 s plus 500000000 ns gives 2500
    // ms.
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
