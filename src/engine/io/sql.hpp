#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// A value bound to a `?` parameter or read from a column.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// One row of a query result: its values by column name.
class SqlRow {
public:
    SqlRow(std::shared_ptr<const std::vector<std::string>> columns, std::vector<SqlValue> values)
        : _columns(std::move(columns)), _values(std::move(values)) {}

    // The value of a column, or nullptr when the result has no such column.
    const SqlValue* Find(std::string_view column) const;
    const std::vector<std::string>& Columns() const { return *_columns; }
    const std::vector<SqlValue>& Values() const { return _values; }

private:
    std::shared_ptr<const std::vector<std::string>> _columns;
    std::vector<SqlValue> _values;
};

namespace detail {
template <class F>
SqlValue ToSqlValue(const F& field) {
    if constexpr (std::is_same_v<F, std::string>) return field;
    else if constexpr (std::is_integral_v<F>) return static_cast<std::int64_t>(field);
    else return static_cast<double>(field);
}

// A real number as the nearest value of the field's type: an integer field takes the
// nearest integer it can hold (0 for NaN), as a damaged file can hold any number.
template <class F>
F NearestValue(double number) {
    if constexpr (std::is_integral_v<F>) {
        if (std::isnan(number)) return F{};
        if (number <= static_cast<double>(std::numeric_limits<F>::lowest())) return std::numeric_limits<F>::lowest();
        if (number >= static_cast<double>(std::numeric_limits<F>::max())) return std::numeric_limits<F>::max();
    }
    return static_cast<F>(number);
}

// Columns are dynamically typed in SQLite; a value of another kind reads as the field's
// nearest meaning (a number as its text, a text as 0, null as empty or 0).
template <class F>
void FromSqlValue(const SqlValue& value, F& field) {
    if constexpr (std::is_same_v<F, std::string>) {
        if (auto* s = std::get_if<std::string>(&value)) field = *s;
        else if (auto* i = std::get_if<std::int64_t>(&value)) field = std::to_string(*i);
        else if (auto* d = std::get_if<double>(&value)) field = std::to_string(*d);
        else field.clear();
    } else {
        if (auto* i = std::get_if<std::int64_t>(&value)) field = static_cast<F>(*i);
        else if (auto* d = std::get_if<double>(&value)) field = NearestValue<F>(*d);
        else field = F{};
    }
}
}  // namespace detail

// How a record type maps to the columns of a table: each column holds the field of the
// same name. The primary key is an integer column the database may assign.
template <class T>
class SqlTable {
public:
    struct Column {
        std::string name;
        std::function<SqlValue(const T&)> read;
        std::function<void(T&, const SqlValue&)> write;
    };

    SqlTable(std::string name, std::string primaryKey) : _name(std::move(name)), _primaryKey(std::move(primaryKey)) {}

    template <class F>
    SqlTable& Add(std::string column, F T::*member) {
        _columns.push_back({std::move(column), [member](const T& r) { return detail::ToSqlValue(r.*member); },
                            [member](T& r, const SqlValue& v) { detail::FromSqlValue(v, r.*member); }});
        return *this;
    }

    const std::string& Name() const { return _name; }
    const std::string& PrimaryKey() const { return _primaryKey; }
    const std::vector<Column>& Columns() const { return _columns; }

    // Fills a record from a row, column by column name; columns the table lacks are ignored.
    T FromRow(const SqlRow& row) const {
        T record{};
        for (const Column& column : _columns)
            if (const SqlValue* value = row.Find(column.name)) column.write(record, *value);
        return record;
    }

private:
    std::string _name;
    std::string _primaryKey;
    std::vector<Column> _columns;
};

// An open SQLite database. Statements are fixed SQL texts whose values are bound to `?`
// parameters in order; no value is ever part of the SQL text. Every failure is logged as
// an error and reported as an empty result.
class SqlDatabase {
public:
    // Opens (creating if needed) the file, in WAL mode with full synchronous commits, so a
    // committed statement survives a crash or power cut. Null when it cannot be opened.
    static std::unique_ptr<SqlDatabase> Open(const std::string& path);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    const std::string& Path() const { return _path; }

    // Runs a statement; the number of rows it changed.
    std::optional<int> Execute(std::string_view sql, const std::vector<SqlValue>& parameters = {});
    std::optional<std::vector<SqlRow>> Query(std::string_view sql, const std::vector<SqlValue>& parameters = {});
    // Runs an INSERT; the id of the new row.
    std::optional<std::int64_t> Insert(std::string_view sql, const std::vector<SqlValue>& parameters);

    // Rows as records, mapped by column name.
    template <class T>
    std::optional<std::vector<T>> Query(const SqlTable<T>& table, std::string_view sql,
                                        const std::vector<SqlValue>& parameters = {}) {
        auto rows = Query(sql, parameters);
        if (!rows) return std::nullopt;
        std::vector<T> records;
        records.reserve(rows->size());
        for (const SqlRow& row : *rows) records.push_back(table.FromRow(row));
        return records;
    }

    // Inserts a record; with `databaseAssignsKey` the primary key column is left out so the
    // database assigns it. The id of the new row.
    template <class T>
    std::optional<std::int64_t> InsertRecord(const SqlTable<T>& table, const T& record, bool databaseAssignsKey) {
        std::vector<std::string> names;
        std::vector<SqlValue> values;
        for (const auto& column : table.Columns()) {
            if (databaseAssignsKey && column.name == table.PrimaryKey()) continue;
            names.push_back(column.name);
            values.push_back(column.read(record));
        }
        return Insert(InsertText(table.Name(), names), values);
    }

    // Replaces every column of the row whose primary key equals the record's; the number
    // of rows changed.
    template <class T>
    std::optional<int> UpdateRecord(const SqlTable<T>& table, const T& record) {
        std::vector<std::string> names;
        std::vector<SqlValue> values;
        SqlValue key;
        for (const auto& column : table.Columns()) {
            if (column.name == table.PrimaryKey()) {
                key = column.read(record);
                continue;
            }
            names.push_back(column.name);
            values.push_back(column.read(record));
        }
        values.push_back(std::move(key));
        return Execute(UpdateText(table.Name(), names, table.PrimaryKey()), values);
    }

private:
    struct Statements;
    SqlDatabase(sqlite3* handle, std::string path);
    // The cached statement of a text, reset and bound to the parameters; null (logged)
    // on failure.
    sqlite3_stmt* Prepare(std::string_view sql, const std::vector<SqlValue>& parameters);
    // Steps a statement that returns no rows.
    bool RunToEnd(sqlite3_stmt* statement, std::string_view sql);
    void LogError(std::string_view what, std::string_view sql) const;
    static std::string InsertText(const std::string& table, const std::vector<std::string>& columns);
    static std::string UpdateText(const std::string& table, const std::vector<std::string>& columns,
                                  const std::string& key);

    sqlite3* _handle;
    std::string _path;
    std::unique_ptr<Statements> _statements;
};

// The database connection of a scene object: the file `_databaseName` (set by the scene)
// in the platform's persistent data folder, opened on first use and closed with the
// component.
class SqlConnection : public Behaviour {
public:
    static void Describe(TypeBuilder<SqlConnection>& type);
    ~SqlConnection() override;

    // The open database, or null (logged) when no file is named or it cannot be opened.
    SqlDatabase* Database();
    void Close();
    std::string DatabasePath() const;

    void OnDestroy() override { Close(); }

private:
    std::string _databaseName;
    std::unique_ptr<SqlDatabase> _database;
};

}  // namespace engine
