#include "Connection.h"
#include "Money.h"
#include "SqlValue.h"
#include "Statement.h"
#include "WriteNotices.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace db {

qint64 moneySumPart(bool whole, qint64 integer, double real)
{
    return whole ? integer * Money::Scale : std::llround(real * double(Money::Scale));
}

namespace {

// Year(date) and Month(date) over the stored ISO texts; Null for anything that is not a date.
void dateFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool year)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int length = sqlite3_value_bytes(argv[0]);
    // An ISO day, as the program stores dates, is read in place: a summary calls this for
    // every row of a table.
    const auto digit = [text](int i) { return text[i] >= '0' && text[i] <= '9'; };
    if (length >= 10 && text[4] == '-' && text[7] == '-' && digit(0) && digit(1) && digit(2)
        && digit(3) && digit(5) && digit(6) && digit(8) && digit(9)
        && (length == 10 || text[10] == ' ' || text[10] == 'T')) {
        const int y = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10
                      + (text[3] - '0');
        const int m = (text[5] - '0') * 10 + (text[6] - '0');
        const int d = (text[8] - '0') * 10 + (text[9] - '0');
        if (QDate::isValid(y, m, d)) {
            sqlite3_result_int(ctx, year ? y : m);
            return;
        }
    }
    const QDate date = SqlValue::toDate(QString::fromUtf8(text));
    if (!date.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, year ? date.year() : date.month());
}

void yearFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    dateFunction(ctx, argc, argv, true);
}

void monthFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    dateFunction(ctx, argc, argv, false);
}

// MoneySum(amount): the sum of amounts in Money's thousandths, each rounded as Money rounds a
// stored amount (half away from zero), as a whole number; 0 over no rows, Nulls as 0. Exact over
// any number of rows, and one call per row where the same in SQL takes several.
struct MoneySumState
{
    qint64 minor = 0;
};

// An amount in thousandths, rounded as Money rounds a stored amount; Null adds nothing.
qint64 minorOf(sqlite3_value *amount)
{
    switch (sqlite3_value_type(amount)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
        return moneySumPart(true, sqlite3_value_int64(amount), 0);
    default:
        return moneySumPart(false, 0, sqlite3_value_double(amount));
    }
}

void moneySumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *state = static_cast<MoneySumState *>(
        sqlite3_aggregate_context(ctx, sizeof(MoneySumState)));
    if (state)
        state->minor += minorOf(argv[0]);
}

void moneySumFinal(sqlite3_context *ctx)
{
    auto *state = static_cast<MoneySumState *>(sqlite3_aggregate_context(ctx, 0));
    sqlite3_result_int64(ctx, state ? state->minor : 0);
}

// MoneySumsBy(n, key1..keyN, amount1..amountM): MoneySum of each amount for each distinct
// combination of the n keys, as a JSON array of [key1..keyN, sum1..sumM] ordered by the keys as
// the engine orders them (Null first, then numbers, then text by its bytes). "Group By" sorts
// every row before it adds up, which over a whole ledger costs several times the scan; here the
// rows are added up as they are read, into the few groups a summary has (years, months,
// account names). Keys are Null, numbers or text.
// MinorSumsBy(n, key1..keyN, minor1..minorM) is the same over amounts already in thousandths,
// added as they are: it joins the groups of several MoneySumsBy results into one, exactly.
struct GroupKey
{
    int rank = 0; // 0 Null, 1 number, 2 text: the engine's order of storage classes
    bool isInteger = true;
    qint64 integer = 0;
    double real = 0;
    std::string text;
};

struct SumGroup
{
    std::vector<GroupKey> keys;
    std::vector<qint64> minor;
};

struct GroupedSums
{
    int keyCount = 0;
    int amountCount = 0;
    bool inMinor = false; // MinorSumsBy: the amounts are thousandths already
    std::string probe; // the current row's keys, encoded
    std::string lastProbe; // a ledger's rows come in runs of the same day or owner
    size_t lastGroup = 0;
    std::unordered_map<std::string, size_t> index;
    std::vector<SumGroup> groups;
};

// A number that is whole groups with the integer of its value, as 1 and 1.0 group together.
bool wholeNumber(double value, qint64 *integer)
{
    if (!(value >= -9.2e18 && value <= 9.2e18) || value != std::trunc(value))
        return false;
    *integer = qint64(value);
    return true;
}

bool encodeKey(sqlite3_value *value, std::string &into)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        into.push_back('n');
        return true;
    case SQLITE_INTEGER: {
        const qint64 integer = sqlite3_value_int64(value);
        into.push_back('i');
        into.append(reinterpret_cast<const char *>(&integer), sizeof integer);
        return true;
    }
    case SQLITE_FLOAT: {
        const double real = sqlite3_value_double(value);
        qint64 integer = 0;
        if (wholeNumber(real, &integer)) {
            into.push_back('i');
            into.append(reinterpret_cast<const char *>(&integer), sizeof integer);
        } else {
            into.push_back('r');
            into.append(reinterpret_cast<const char *>(&real), sizeof real);
        }
        return true;
    }
    case SQLITE_TEXT: {
        const auto length = quint32(sqlite3_value_bytes(value));
        into.push_back('t');
        into.append(reinterpret_cast<const char *>(&length), sizeof length);
        into.append(reinterpret_cast<const char *>(sqlite3_value_text(value)), length);
        return true;
    }
    default:
        return false;
    }
}

GroupKey decodeKey(sqlite3_value *value)
{
    GroupKey key;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        key.rank = 1;
        key.integer = sqlite3_value_int64(value);
        break;
    case SQLITE_FLOAT:
        key.rank = 1;
        key.real = sqlite3_value_double(value);
        key.isInteger = wholeNumber(key.real, &key.integer);
        break;
    default:
        key.rank = 2;
        key.text.assign(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                        size_t(sqlite3_value_bytes(value)));
    }
    return key;
}

int compareKeys(const GroupKey &a, const GroupKey &b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1) {
        if (a.isInteger && b.isInteger)
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        const double x = a.isInteger ? double(a.integer) : a.real;
        const double y = b.isInteger ? double(b.integer) : b.real;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.rank == 2)
        return a.text.compare(b.text); // byte order, as the engine compares text
    return 0;
}

void appendJsonText(std::string &json, const std::string &text)
{
    json.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json.push_back('\\');
            json.push_back(c);
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json.append(escaped);
        } else {
            json.push_back(c);
        }
    }
    json.push_back('"');
}

void appendJsonInteger(std::string &json, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    json.append(digits, end);
}

void appendJsonKey(std::string &json, const GroupKey &key)
{
    char number[32];
    switch (key.rank) {
    case 0:
        json.append("null");
        return;
    case 1:
        if (key.isInteger) {
            appendJsonInteger(json, key.integer);
            return;
        }
        if (std::isfinite(key.real))
            std::snprintf(number, sizeof number, "%.17g", key.real);
        else
            std::snprintf(number, sizeof number, "%s", "null");
        json.append(number);
        return;
    default:
        appendJsonText(json, key.text);
    }
}

void moneySumsByStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto **slot = static_cast<GroupedSums **>(sqlite3_aggregate_context(ctx, sizeof(void *)));
    if (!slot)
        return;
    if (!*slot) {
        const qint64 keyCount = sqlite3_value_int64(argv[0]);
        if (keyCount < 0 || keyCount > argc - 1) {
            sqlite3_result_error(ctx, "MoneySumsBy: more keys than arguments", -1);
            return;
        }
        *slot = new GroupedSums;
        (*slot)->keyCount = int(keyCount);
        (*slot)->amountCount = argc - 1 - int(keyCount);
        (*slot)->inMinor = sqlite3_user_data(ctx) != nullptr;
    }
    GroupedSums &sums = **slot;
    sqlite3_value **keys = argv + 1;
    sqlite3_value **amounts = keys + sums.keyCount;
    sums.probe.clear();
    for (int k = 0; k < sums.keyCount; ++k) {
        if (!encodeKey(keys[k], sums.probe)) {
            sqlite3_result_error(ctx, "MoneySumsBy: a key is neither a number nor text", -1);
            return;
        }
    }
    if (sums.groups.empty() || sums.probe != sums.lastProbe) {
        auto found = sums.index.find(sums.probe);
        if (found == sums.index.end()) {
            SumGroup group;
            for (int k = 0; k < sums.keyCount; ++k)
                group.keys.push_back(decodeKey(keys[k]));
            group.minor.assign(size_t(sums.amountCount), 0);
            sums.groups.push_back(std::move(group));
            found = sums.index.emplace(sums.probe, sums.groups.size() - 1).first;
        }
        sums.lastGroup = found->second;
        sums.lastProbe = sums.probe;
    }
    std::vector<qint64> &minor = sums.groups[sums.lastGroup].minor;
    for (int a = 0; a < sums.amountCount; ++a)
        minor[size_t(a)] += sums.inMinor ? sqlite3_value_int64(amounts[a]) : minorOf(amounts[a]);
}

void moneySumsByFinal(sqlite3_context *ctx)
{
    auto **slot = static_cast<GroupedSums **>(sqlite3_aggregate_context(ctx, 0));
    std::unique_ptr<GroupedSums> sums(slot ? *slot : nullptr);
    if (slot)
        *slot = nullptr;
    std::string json = "[";
    if (sums) {
        std::vector<const SumGroup *> ordered;
        for (const SumGroup &group : sums->groups)
            ordered.push_back(&group);
        std::sort(ordered.begin(), ordered.end(), [](const SumGroup *a, const SumGroup *b) {
            for (size_t k = 0; k < a->keys.size(); ++k) {
                if (const int c = compareKeys(a->keys[k], b->keys[k]))
                    return c < 0;
            }
            return false;
        });
        for (const SumGroup *group : ordered) {
            if (json.size() > 1)
                json.push_back(',');
            json.push_back('[');
            bool first = true;
            for (const GroupKey &key : group->keys) {
                if (!first)
                    json.push_back(',');
                first = false;
                appendJsonKey(json, key);
            }
            for (const qint64 minor : group->minor) {
                if (!first)
                    json.push_back(',');
                first = false;
                appendJsonInteger(json, minor);
            }
            json.push_back(']');
        }
    }
    json.push_back(']');
    sqlite3_result_text64(ctx, json.data(), json.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Calls a program function: its arguments as cells, its result back to the engine.
void programFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto &function =
        **static_cast<const std::shared_ptr<Connection::Function> *>(sqlite3_user_data(ctx));
    constexpr int kInPlace = 16;
    PackedRow::Cell inPlace[kInPlace];
    std::vector<PackedRow::Cell> many;
    PackedRow::Cell *cells = inPlace;
    if (argc > kInPlace) {
        many.resize(size_t(argc));
        cells = many.data();
    }
    using Type = PackedRow::Cell::Type;
    for (int i = 0; i < argc; ++i) {
        PackedRow::Cell &cell = cells[i];
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_INTEGER:
            cell.type = Type::Integer;
            cell.integer = sqlite3_value_int64(argv[i]);
            break;
        case SQLITE_FLOAT:
            cell.type = Type::Real;
            cell.real = sqlite3_value_double(argv[i]);
            break;
        case SQLITE_TEXT: {
            cell.type = Type::Text;
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[i]));
            cell.bytes = QByteArrayView(text, sqlite3_value_bytes(argv[i]));
            break;
        }
        case SQLITE_BLOB: {
            cell.type = Type::Blob;
            const auto *blob = static_cast<const char *>(sqlite3_value_blob(argv[i]));
            cell.bytes = QByteArrayView(blob, sqlite3_value_bytes(argv[i]));
            break;
        }
        default:
            cell.type = Type::Null;
            break;
        }
    }
    QVariant result;
    try {
        result = function(std::span<const PackedRow::Cell>(cells, size_t(argc)));
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
        return;
    }
    switch (result.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_result_null(ctx);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
        sqlite3_result_int64(ctx, result.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_result_double(ctx, result.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = result.toByteArray();
        sqlite3_result_text(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray bytes = result.toString().toUtf8();
        sqlite3_result_text(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

void releaseFunction(void *function)
{
    delete static_cast<std::shared_ptr<Connection::Function> *>(function);
}

qint64 nowMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// Reads side by side on several connections would otherwise queue on the engine's one lock
// around its count of memory in use, taken at every allocation; nothing here reads that count.
// Set once, before the engine starts.
void configureEngine()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

} // namespace

Connection::Connection(QObject *parent) : QObject(parent), m_notices(new WriteNotices(*this)) {}

Connection::~Connection()
{
    if (m_db) {
        Q_EMIT aboutToClose();
        m_notices->detach();
        dropPrepared();
        sqlite3_close_v2(m_db);
    }
}

void Connection::open(const QString &path)
{
    // From the pump the file would change under the statement that is running.
    checkPumping();
    close();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw DbError(QStringLiteral("The database file %1 does not exist.").arg(path),
                      SQLITE_CANTOPEN);
    if (!info.isFile())
        throw DbError(QStringLiteral("%1 is not a file.").arg(path), SQLITE_CANTOPEN);

    configureEngine();
    sqlite3 *handle = nullptr;
    const QByteArray utf8 = path.toUtf8();
    // A connection serves one thread at a time (a read aside opens a connection of its own), so
    // the engine need not lock the connection around each call, which a pass over a long list
    // makes millions of.
    int rc = sqlite3_open_v2(utf8.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                       : QStringLiteral("out of memory");
        sqlite3_close(handle);
        throw DbError(QStringLiteral("Cannot open %1: %2").arg(path, message), rc);
    }
    sqlite3_extended_result_codes(handle, 1);
    // Other workstations share the file: wait for their locks instead of failing at once,
    // painting the windows meanwhile.
    sqlite3_busy_handler(handle, &Connection::busyHandler, this);
    m_db = handle;
    m_path = path;
    try {
        // Opening succeeds on any file; the first read tells whether it is a database.
        scalar(QStringLiteral("Select count(*) From sqlite_master"));
        exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Reading through a memory map spares a copy of every page the big lists scan.
        exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
        // A sort too big for the cache (a long list ordered by a column the user picked) is
        // put in order in pieces on helper threads of the engine's own.
        exec(QStringLiteral("PRAGMA threads = 4"));
    } catch (const DbError &e) {
        sqlite3_close(m_db);
        m_db = nullptr;
        m_path.clear();
        // A lock held past the wait says nothing about the file itself.
        const int primary = e.code() & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
            throw DbError(QStringLiteral("The database file %1 is in use by another workstation "
                                         "and cannot be opened now. Try again in a moment.")
                              .arg(path),
                          e.code());
        }
        throw DbError(QStringLiteral("%1 is not a usable database: %2").arg(path, e.message()),
                      e.code());
    }
    registerFunctions();
    sqlite3_progress_handler(m_db, 1000, &Connection::progressHandler, this);
    m_notices->attach(m_db);
    Q_EMIT opened();
}

void Connection::close()
{
    if (!m_db)
        return;
    checkPumping();
    Q_EMIT aboutToClose();
    m_notices->detach();
    dropPrepared();
    m_keptAside.clear();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
    // A file opened anew starts with the engine's own setting.
    m_mergesSubSelects = true;
}

void Connection::setMergesSubSelects(bool merge)
{
    if (!m_db || merge == m_mergesSubSelects)
        return;
    // The engine's mask of optimisations turned off; this one is the only one the program
    // turns off.
    constexpr int kMergeSubSelects = 0x0001;
    dropPrepared();
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, m_db, merge ? 0 : kMergeSubSelects);
    m_mergesSubSelects = merge;
}

namespace {
// Enough for the statements a window runs again and again; the least recently kept go first.
constexpr size_t kPreparedKept = 32;
} // namespace

sqlite3_stmt *Connection::takePrepared(const QString &sql)
{
    for (auto it = m_prepared.rbegin(); it != m_prepared.rend(); ++it) {
        if (it->first == sql) {
            sqlite3_stmt *stmt = it->second;
            m_prepared.erase(std::next(it).base());
            return stmt;
        }
    }
    return nullptr;
}

void Connection::keepPrepared(const QString &sql, sqlite3_stmt *stmt)
{
    // A statement of a connection closed since, or one whose twin is kept already, goes.
    if (!m_db || sqlite3_db_handle(stmt) != m_db) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (const auto &kept : m_prepared) {
        if (kept.first == sql) {
            sqlite3_finalize(stmt);
            return;
        }
    }
    if (m_prepared.size() >= kPreparedKept) {
        sqlite3_finalize(m_prepared.front().second);
        m_prepared.erase(m_prepared.begin());
    }
    m_prepared.emplace_back(sql, stmt);
}

void Connection::dropPrepared()
{
    for (const auto &kept : m_prepared)
        sqlite3_finalize(kept.second);
    m_prepared.clear();
}

void Connection::registerFunctions()
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(m_db, "Year", 1, flags, nullptr, &yearFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(m_db, "Month", 1, flags, nullptr, &monthFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(m_db, "MoneySum", 1, flags, nullptr, nullptr, &moneySumStep,
                               &moneySumFinal, nullptr);
    sqlite3_create_function_v2(m_db, "MoneySumsBy", -1, flags, nullptr, nullptr,
                               &moneySumsByStep, &moneySumsByFinal, nullptr);
    static const bool inMinor = true;
    sqlite3_create_function_v2(m_db, "MinorSumsBy", -1, flags,
                               const_cast<bool *>(&inMinor), nullptr, &moneySumsByStep,
                               &moneySumsByFinal, nullptr);
    for (const auto &[name, function] : m_functions)
        registerFunction(name, function);
}

void Connection::registerFunction(const QString &name, const std::shared_ptr<Function> &function)
{
    // The engine holds its own reference, let go when the name is registered again, removed
    // or the file closed: a statement still running it keeps it alive.
    auto *held = new std::shared_ptr<Function>(function);
    const QByteArray utf8 = name.toUtf8();
    const int rc = sqlite3_create_function_v2(m_db, utf8.constData(), -1, SQLITE_UTF8, held,
                                              &programFunction, nullptr, nullptr,
                                              &releaseFunction);
    if (rc != SQLITE_OK)
        raise(rc); // the engine has let go of held already
}

void Connection::addFunction(const QString &name, Function function)
{
    m_asideMakers.erase(name);
    auto shared = std::make_shared<Function>(std::move(function));
    m_functions[name] = shared;
    if (m_db)
        registerFunction(name, shared);
}

void Connection::addFunction(const QString &name, Function function,
                             std::function<Function()> aside)
{
    addFunction(name, std::move(function));
    if (aside)
        m_asideMakers[name] = std::move(aside);
}

std::vector<std::pair<QString, Connection::Function>> Connection::functionsForAside() const
{
    std::vector<std::pair<QString, Function>> made;
    for (const auto &[name, make] : m_asideMakers)
        made.emplace_back(name, make());
    return made;
}

bool Connection::runsAside(const QString &sql) const
{
    for (const auto &entry : m_functions) {
        if (!m_asideMakers.count(entry.first)
            && sql.contains(entry.first, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

void Connection::replaceFunctions(std::vector<std::pair<QString, Function>> functions)
{
    std::vector<QString> gone;
    for (const auto &entry : m_functions) {
        const auto named = [&](const auto &added) { return added.first == entry.first; };
        const bool kept = std::any_of(functions.begin(), functions.end(), named);
        if (!kept)
            gone.push_back(entry.first);
    }
    for (const QString &name : gone)
        removeFunction(name);
    for (auto &[name, function] : functions)
        addFunction(name, std::move(function));
}

std::unique_ptr<Connection> Connection::takeAside()
{
    if (m_keptAside.empty())
        return std::make_unique<Connection>();
    std::unique_ptr<Connection> aside = std::move(m_keptAside.back());
    m_keptAside.pop_back();
    return aside;
}

void Connection::keepAside(std::unique_ptr<Connection> aside)
{
    // As many as reads run side by side; more would only hold files open.
    constexpr size_t kKept = 16;
    if (!aside || !m_db || !aside->isOpen() || aside->path() != m_path || aside->holdsFile()
        || m_keptAside.size() >= kKept)
        return;
    // The next read starts from the engine's settings, as on a connection just opened.
    aside->setMergesSubSelects(true);
    m_keptAside.push_back(std::move(aside));
}

bool Connection::holdsFile() const
{
    if (!m_db)
        return false;
    if (inTransaction())
        return true;
    for (sqlite3_stmt *stmt = sqlite3_next_stmt(m_db, nullptr); stmt;
         stmt = sqlite3_next_stmt(m_db, stmt)) {
        if (sqlite3_stmt_busy(stmt))
            return true;
    }
    return false;
}

void Connection::removeFunction(const QString &name)
{
    m_asideMakers.erase(name);
    if (m_functions.erase(name) == 0 || !m_db)
        return;
    const QByteArray utf8 = name.toUtf8();
    sqlite3_create_function_v2(m_db, utf8.constData(), -1, SQLITE_UTF8, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
}

int Connection::progressHandler(void *self)
{
    static_cast<Connection *>(self)->serve();
    return 0;
}

int Connection::busyHandler(void *self, int count)
{
    // Short sleeps, so that the pump comes round as often as during a long statement; a
    // statement started from it is refused as then, so nothing new is written meanwhile.
    constexpr int kPollMs = 10;
    auto *conn = static_cast<Connection *>(self);
    const qint64 now = nowMs();
    if (count == 0)
        conn->m_lockWaitStartMs = now;
    if (now - conn->m_lockWaitStartMs >= conn->m_lockWaitMs)
        return 0;
    sqlite3_sleep(kPollMs);
    conn->serve();
    return 1;
}

QString Connection::lockedText()
{
    return QStringLiteral("The database is busy at another desk, which did not let go of it "
                          "in time.\nNothing was saved. Try again in a moment.");
}

void Connection::serve()
{
    if (!m_pump || m_pumpDepth > 0 || m_busyDepth == 0)
        return;
    const qint64 now = nowMs();
    if (now - m_lastPumpMs < m_pumpIntervalMs)
        return;
    ++m_pumpDepth;
    m_pumped = true;
    try {
        m_pump();
    } catch (...) {
    }
    --m_pumpDepth;
    // The interval counts from the end of the pump: a slow paint still leaves the work its time.
    m_lastPumpMs = nowMs();
}

void Connection::refuseStatementsDuring(const std::function<void()> &fn)
{
    ++m_pumpDepth;
    try {
        fn();
    } catch (...) {
        --m_pumpDepth;
        throw;
    }
    --m_pumpDepth;
}

void Connection::enterBusy()
{
    if (m_busyDepth++ == 0) {
        m_lastPumpMs = nowMs();
        m_pumped = false;
    }
}

void Connection::leaveBusy()
{
    if (m_busyDepth > 0 && --m_busyDepth == 0 && m_pumped) {
        m_pumped = false;
        Q_EMIT longWorkFinished();
    }
}

void Connection::setPump(std::function<void()> pump, int intervalMs)
{
    m_pump = std::move(pump);
    m_pumpIntervalMs = intervalMs;
    m_lastPumpMs = nowMs();
}

void Connection::checkPumping() const
{
    if (m_pumpDepth > 0)
        throw DbError(busyText());
}

void Connection::checkNotBusy() const
{
    checkPumping();
    if (!m_db)
        throw DbError(QStringLiteral("The database is not connected."), SQLITE_MISUSE);
}

void Connection::raise(int rc, const QString &sql) const
{
    // The engine has rolled back a write it could not finish.
    if ((rc & 0xff) == SQLITE_BUSY)
        throw DbError(lockedText(), rc, sql);
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                 : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(message, rc, sql);
}

int Connection::exec(const QString &sql, const Params &params)
{
    Statement statement(*this, sql);
    statement.bind(params);
    return statement.execute();
}

void Connection::execScript(const QString &sql)
{
    checkNotBusy();
    char *error = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc;
    {
        Busy busy(*this);
        rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &error);
    }
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error)
                                      : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DbError(message, rc);
    }
}

QVariant Connection::scalar(const QString &sql, const Params &params)
{
    Statement statement(*this, sql);
    statement.bind(params);
    return statement.next() ? statement.value(0) : QVariant();
}

QVariantList Connection::column(const QString &sql, const Params &params)
{
    Statement statement(*this, sql);
    statement.bind(params);
    QVariantList values;
    while (statement.next())
        values.append(statement.value(0));
    return values;
}

qlonglong Connection::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool Connection::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

qint64 Connection::commitsByOthers()
{
    const QVariant version = scalar(QStringLiteral("PRAGMA data_version"));
    return version.isNull() ? -1 : version.toLongLong();
}

bool Connection::hasTable(const QString &name)
{
    return scalar(QStringLiteral("Select count(*) From sqlite_master "
                                 "Where type in ('table','view') "
                                 "And name = :name Collate NoCase"),
                  {{QStringLiteral("name"), name}})
               .toLongLong()
           > 0;
}

QStringList Connection::columnsOf(const QString &table)
{
    QStringList names;
    Statement statement(*this, QStringLiteral("Select name From pragma_table_info(:t)"));
    statement.bind({{QStringLiteral("t"), table}});
    while (statement.next())
        names.append(statement.value(0).toString());
    return names;
}

QString Connection::primaryKeyOf(const QString &table)
{
    Statement statement(*this, QStringLiteral("Select name, type, pk From pragma_table_info(:t) "
                                              "Where pk > 0"));
    statement.bind({{QStringLiteral("t"), table}});
    QString key;
    int count = 0;
    while (statement.next()) {
        key = statement.value(0).toString();
        ++count;
    }
    return count == 1 ? key : QString();
}

bool Connection::backupTo(const QString &destPath, int pagesPerStep,
                          const std::function<bool(int, int)> &onProgress)
{
    // Long enough for a desk waiting on the lock to notice it is free.
    constexpr int kLetGoMs = 20;
    checkNotBusy();
    sqlite3 *dest = nullptr;
    const QByteArray utf8 = destPath.toUtf8();
    int rc = sqlite3_open_v2(utf8.constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) {
        const QString message = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QString();
        sqlite3_close(dest);
        throw DbError(QStringLiteral("Cannot write %1: %2").arg(destPath, message), rc);
    }
    sqlite3_backup *backup = sqlite3_backup_init(dest, "main", m_db, "main");
    if (!backup) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(dest));
        rc = sqlite3_errcode(dest);
        sqlite3_close(dest);
        throw DbError(QStringLiteral("Cannot back up to %1: %2").arg(destPath, message), rc);
    }
    bool holding = false;
    const auto finish = [&] {
        sqlite3_backup_finish(backup);
        if (holding)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    Busy busy(*this);
    bool stopped = false;
    int lastRemaining = -1;
    try {
        for (;;) {
            rc = sqlite3_backup_step(backup, pagesPerStep);
            const int remaining = sqlite3_backup_remaining(backup);
            if (rc == SQLITE_DONE && onProgress)
                onProgress(0, sqlite3_backup_pagecount(backup)); // done: nothing left to stop
            if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            // A save from elsewhere got in and the engine began again: this time the file is
            // kept still, or a desk saving every moment would keep the copy from ever ending.
            if (!holding && lastRemaining >= 0 && remaining > lastRemaining) {
                exec(QStringLiteral("BEGIN"));
                holding = true;
                scalar(QStringLiteral("Select count(*) From sqlite_master"));
            }
            lastRemaining = remaining;
            serve();
            if (onProgress && !onProgress(remaining, sqlite3_backup_pagecount(backup))) {
                stopped = true;
                break;
            }
            if (!holding || rc != SQLITE_OK)
                sqlite3_sleep(kLetGoMs);
        }
    } catch (...) {
        finish();
        sqlite3_close(dest);
        throw;
    }
    finish();
    const QString message = QString::fromUtf8(sqlite3_errmsg(dest));
    const int finalRc = sqlite3_errcode(dest);
    sqlite3_close(dest);
    if (stopped)
        return false;
    if (rc != SQLITE_DONE)
        throw DbError(QStringLiteral("Backup to %1 failed: %2").arg(destPath, message),
                      finalRc != SQLITE_OK ? finalRc : rc);
    return true;
}

} // namespace db
