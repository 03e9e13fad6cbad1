/*
 * Runs SQL on a SQLite file through a cache of compiled statements. Execute, Insert and Query each
 * get a bound statement from Prepare, step it, log a failure and reset it, so that the next call
 * with the same text can bind it again. Open hands out a database only after its journal mode is
 * confirmed, and the destructor finalizes the cached statements before closing the handle.
 * SqlConnection puts off opening until the database is first asked for and keeps the one instance
 * it owns.
 */
#include "engine/io/sql.hpp"

#include <sqlite3.h>

#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/registry.hpp"
#include "engine/io/files.hpp"

namespace engine {

// Compares names in column order with case mattering, so when a result repeats a name the first
// such column is returned. The pointer is into this row and lives only as long as it.
const SqlValue* SqlRow::Find(std::string_view column) const {
    for (std::size_t i = 0; i < _columns->size(); ++i)
        if ((*_columns)[i] == column) return &_values[i];
    return nullptr;
}

// Prepared statements by SQL text, finalized with the database.
struct SqlDatabase::Statements {
    // The transparent hash, with std::equal_to<>, lets the cache be searched by string_view; a
    // std::string is built only when a new text is stored.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> byText;
};

std::unique_ptr<SqlDatabase> SqlDatabase::Open(const std::string& path) {
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Log::Error("Cannot open the database " + path + ": " + (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)));
        // SQLite usually gives back a handle even when opening fails, as it carries the error
        // message, and it still has to be closed. Closing null does nothing.
        sqlite3_close(handle);
        return nullptr;
    }
    sqlite3_extended_result_codes(handle, 1);
    // From here the object owns the handle, so each early return below also closes it.
    std::unique_ptr<SqlDatabase> database(new SqlDatabase(handle, path));
    // The file is its owner's only, and so are its -wal and -shm files, which SQLite
    // creates with the database's mode.
    if (std::string error; !Files::MakePrivate(path, error))
        Log::Warning("The database stays readable by others: " + error);
    // WAL with a synced commit: a statement that returned has reached the disk.
    auto mode = database->Query("PRAGMA journal_mode=WAL");
    if (!mode || mode->empty() || mode->front().Values().empty() ||
        mode->front().Values()[0] != SqlValue(std::string("wal"))) {
        // When the pragma itself fails, SQLite's reason is the cause (a damaged file, an unwritable folder).
        const std::string cause = mode ? "its journal cannot be switched to WAL" : sqlite3_errmsg(handle);
        Log::Error("The database " + path + " cannot be used: " + cause);
        return nullptr;
    }
    if (!database->Execute("PRAGMA synchronous=FULL")) return nullptr;
    return database;
}

SqlDatabase::SqlDatabase(sqlite3* handle, std::string path)
    : _handle(handle), _path(std::move(path)), _statements(std::make_unique<Statements>()) {}

SqlDatabase::~SqlDatabase() {
    // Statements go first, since sqlite3_close refuses with SQLITE_BUSY while any of them is still
    // alive.
    for (auto& [text, statement] : _statements->byText) sqlite3_finalize(statement);
    if (sqlite3_close(_handle) != SQLITE_OK) Log::Error("Closing the database " + _path + " failed: " + sqlite3_errmsg(_handle));
}

void SqlDatabase::LogError(std::string_view what, std::string_view sql) const {
    Log::Error(std::string(what) + " \"" + std::string(sql) + "\" on " + _path + ": " + sqlite3_errmsg(_handle));
}

// Looks the text up in the cache, compiles it when it is new, then binds every parameter. The
// statement returned stays owned by the cache: callers reset it after the run and must not
// finalize it. The values in `parameters` must stay alive and unchanged until that run is over,
// because texts are bound without a copy.
sqlite3_stmt* SqlDatabase::Prepare(std::string_view sql, const std::vector<SqlValue>& parameters) {
    auto& cache = _statements->byText;
    auto it = cache.find(sql);
    sqlite3_stmt* statement = nullptr;
    if (it != cache.end()) {
        statement = it->second;  // reset after its last run; every parameter is bound below
    } else {
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(_handle, sql.data(), static_cast<int>(sql.size()), &statement, &tail) != SQLITE_OK) {
            LogError("Cannot prepare", sql);
            sqlite3_finalize(statement);
            return nullptr;
        }
        // An empty text or one holding just a comment compiles without an error but yields no
        // statement, so it is caught before it enters the cache.
        if (!statement) {
            Log::Error("The SQL text \"" + std::string(sql) + "\" holds no statement");
            return nullptr;
        }
        cache.emplace(std::string(sql), statement);
    }
    // A reset keeps old bindings, so a missing value would silently reuse the one from the
    // previous run. Two marks with one value given is refused here, before anything is bound.
    if (sqlite3_bind_parameter_count(statement) != static_cast<int>(parameters.size())) {
        Log::Error("The SQL text \"" + std::string(sql) + "\" takes " +
                   std::to_string(sqlite3_bind_parameter_count(statement)) + " parameters, " +
                   std::to_string(parameters.size()) + " given");
        return nullptr;
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite counts parameters from 1, so parameters[0] binds to index 1.
        int index = static_cast<int>(i) + 1;
        const SqlValue& value = parameters[i];
        int rc = SQLITE_OK;
        if (auto* n = std::get_if<std::int64_t>(&value)) rc = sqlite3_bind_int64(statement, index, *n);
        else if (auto* d = std::get_if<double>(&value)) rc = sqlite3_bind_double(statement, index, *d);
        else if (auto* s = std::get_if<std::string>(&value))  // the parameters outlive the statement's run
            rc = sqlite3_bind_text64(statement, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
        else rc = sqlite3_bind_null(statement, index);
        if (rc != SQLITE_OK) {
            LogError("Cannot bind parameter " + std::to_string(index) + " of", sql);
            return nullptr;
        }
    }
    return statement;
}

bool SqlDatabase::RunToEnd(sqlite3_stmt* statement, std::string_view sql) {
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
    bool done = rc == SQLITE_DONE;
    if (!done) LogError("Cannot run", sql);
    // The reset is needed after failure too: SQLite refuses new bindings on a statement that is
    // midway through a run.
    sqlite3_reset(statement);
    return done;
}

std::optional<int> SqlDatabase::Execute(std::string_view sql, const std::vector<SqlValue>& parameters) {
    sqlite3_stmt* statement = Prepare(sql, parameters);
    if (!statement || !RunToEnd(statement, sql)) return std::nullopt;
    // An optional holding 0 means success with no row changed; an empty optional means failure.
    // SQLite updates this count only for INSERT, UPDATE and DELETE, so after other statements it
    // says nothing about them.
    return sqlite3_changes(_handle);
}

std::optional<std::int64_t> SqlDatabase::Insert(std::string_view sql, const std::vector<SqlValue>& parameters) {
    sqlite3_stmt* statement = Prepare(sql, parameters);
    if (!statement || !RunToEnd(statement, sql)) return std::nullopt;
    // The id is kept per connection and overwritten by the next insert, so it is read straight
    // after the run.
    return sqlite3_last_insert_rowid(_handle);
}

std::optional<std::vector<SqlRow>> SqlDatabase::Query(std::string_view sql, const std::vector<SqlValue>& parameters) {
    sqlite3_stmt* statement = Prepare(sql, parameters);
    if (!statement) return std::nullopt;
    int count = sqlite3_column_count(statement);
    // The names are stored once and shared by all rows of the result, which also lets a row
    // outlive the statement.
    auto columns = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        columns->push_back(name ? name : "");
    }
    std::vector<SqlRow> rows;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<SqlValue> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER: values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, i))); break;
                case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(statement, i)); break;
                case SQLITE_NULL: values.emplace_back(nullptr); break;
                default: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                    // Blobs take this path as well as texts. The length is asked for after the
                    // text conversion, so it matches the converted bytes, and passing it
                    // explicitly keeps embedded zero bytes.
                    values.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
                }
            }
        }
        rows.emplace_back(columns, std::move(values));
    }
    bool done = rc == SQLITE_DONE;
    if (!done) LogError("Cannot run", sql);
    sqlite3_reset(statement);
    // Rows gathered before an error are dropped, so a caller never takes part of a result for the
    // whole.
    if (!done) return std::nullopt;
    return rows;
}

// Table "t" with columns "a" and "b" gives "INSERT INTO t (a, b) VALUES (?, ?)". Names go in
// unquoted and must be valid SQL as they stand; values are bound in column order.
std::string SqlDatabase::InsertText(const std::string& table, const std::vector<std::string>& columns) {
    std::string names, marks;
    for (const auto& column : columns) {
        names += (names.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
}

// Table "t", columns "a" and "b" and key "id" give "UPDATE t SET a = ?, b = ? WHERE id = ?". The
// key's mark is the last one, so its value must be bound after all the others.
std::string SqlDatabase::UpdateText(const std::string& table, const std::vector<std::string>& columns,
                                    const std::string& key) {
    std::string assignments;
    for (const auto& column : columns) assignments += (assignments.empty() ? "" : ", ") + column + " = ?";
    return "UPDATE " + table + " SET " + assignments + " WHERE " + key + " = ?";
}

SqlConnection::~SqlConnection() = default;

void SqlConnection::Describe(TypeBuilder<SqlConnection>& type) { type.Field("_databaseName", &SqlConnection::_databaseName); }

std::string SqlConnection::DatabasePath() const {
    return Files::Combine(Platform::Get().PersistentDataPath(), _databaseName);
}

SqlDatabase* SqlConnection::Database() {
    if (_databaseName.empty()) {
        Log::Error("SqlConnection on " + GetGameObject().Name() + " names no database file");
        return nullptr;
    }
    // A failed open leaves the pointer null, so the next call tries again.
    if (!_database) _database = SqlDatabase::Open(DatabasePath());
    return _database.get();
}

// Pointers handed out by Database() are dead after this; a later Database() call opens the file
// anew.
void SqlConnection::Close() { _database.reset(); }

}  // namespace engine
