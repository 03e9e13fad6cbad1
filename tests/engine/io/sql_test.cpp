/*
 * Runs SqlDatabase against real SQLite files in a temporary folder, with a log capture to tell
 * reported failures from silent ones. PetTable maps columns to the fields of Pet, and the record
 * calls use that map in both directions, for writing rows and for filling structs from results by
 * column name. Further tests cover the conversion of stored values to field types, the results of
 * failed statements, and the permissions of the files on disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/io/sql.hpp"
#include "support/temp_dir.hpp"

namespace {

// The defaults matter: a column missing from a query leaves its field at them. The defaulted
// comparison checks all four fields, doubles exactly.
struct Pet {
    std::int32_t id = 0;
    std::string name;
    double weight = 0;
    std::int64_t born = 0;
    bool operator==(const Pet&) const = default;
};

// The map is built on the first call and shared afterwards. "id" names the key column, by which
// UpdateRecord finds its row.
const engine::SqlTable<Pet>& PetTable() {
    static const auto table = engine::SqlTable<Pet>("Pets", "id")
                                  .Add("id", &Pet::id)
                                  .Add("name", &Pet::name)
                                  .Add("weight", &Pet::weight)
                                  .Add("born", &Pet::born);
    return table;
}

class SqlDatabaseTest : public testing::Test {
protected:
    // ASSERT_TRUE cannot be used in a constructor, and a fatal failure here keeps the test body
    // from running with a null database.
    void SetUp() override {
        db = engine::SqlDatabase::Open((dir / "pets.db").string());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->Execute("CREATE TABLE Pets (id INTEGER PRIMARY KEY, name TEXT, weight REAL, born INTEGER)"));
    }
    // Destruction runs in reverse order, so the database closes before the log capture ends and
    // its folder goes away.
    testing_support::TempDir dir;
    engine::LogCapture log;
    std::unique_ptr<engine::SqlDatabase> db;
};

TEST_F(SqlDatabaseTest, RecordsGoInAndComeBackByColumnName) {
    Pet rex{0, "Rex ñ", 12.5, 2015};
    // With true the database picks the key: the record's id of 0 is ignored and the row gets 1.
    // With false, the record's own 7 is stored.
    EXPECT_EQ(db->InsertRecord(PetTable(), rex, true), 1);
    EXPECT_EQ(db->InsertRecord(PetTable(), Pet{7, "Tom", 4, 2020}, false), 7);
    auto pets = db->Query(PetTable(), "SELECT born, name, id FROM Pets WHERE weight > ? ORDER BY id", {3.0});
    ASSERT_TRUE(pets);
    ASSERT_EQ(pets->size(), 2u);
    EXPECT_EQ((*pets)[0], (Pet{1, "Rex ñ", 0, 2015}));  // weight not selected: left at its default
    EXPECT_EQ((*pets)[1].id, 7);

    EXPECT_EQ(db->UpdateRecord(PetTable(), Pet{7, "Tommy", 5, 2021}), 1);
    // An update that matches no row reports 0 and adds nothing, which the later delete of exactly
    // two rows confirms.
    EXPECT_EQ(db->UpdateRecord(PetTable(), Pet{8, "Nobody", 5, 2021}), 0);
    EXPECT_EQ(db->Query(PetTable(), "SELECT * FROM Pets WHERE id = ?", {std::int64_t{7}})->front(),
              (Pet{7, "Tommy", 5, 2021}));
    EXPECT_EQ(db->Execute("DELETE FROM Pets"), 2);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

TEST_F(SqlDatabaseTest, ValuesOfAnotherKindReadAsTheFieldsNearestMeaning) {
    // SQLite turns 42 into text for the TEXT column, but keeps "heavy" as text in the REAL column
    // because it is not a number. Reading therefore meets text where a double is wanted and null
    // where an integer is.
    db->Execute("INSERT INTO Pets (id, name, weight, born) VALUES (?, ?, ?, ?)",
                {std::int64_t{1}, std::int64_t{42}, std::string("heavy"), nullptr});
    auto pet = db->Query(PetTable(), "SELECT * FROM Pets")->front();
    EXPECT_EQ(pet.name, "42");
    EXPECT_EQ(pet.weight, 0);
    EXPECT_EQ(pet.born, 0);
}

// A damaged file may hold any real number in an integer column.
TEST(SqlValueTest, ARealNumberReadsAsTheNearestIntegerTheFieldHolds) {
    struct Case {
        double stored;
        std::int32_t id;
        std::int64_t born;
    };
    // The fraction is dropped, so 3.7 gives 3. Values beyond the range stop at the field type's
    // own limit, and NaN gives 0; a plain cast would be undefined behaviour for these.
    const Case cases[] = {{3.7, 3, 3},
                          {1e300, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int64_t>::max()},
                          {-1e300, std::numeric_limits<std::int32_t>::lowest(), std::numeric_limits<std::int64_t>::lowest()},
                          {std::nan(""), 0, 0}};
    for (const Case& c : cases) {
        const engine::SqlValue value = c.stored;
        // Starts at a value no case expects, so a conversion that leaves the field untouched fails
        // the test.
        std::int32_t id = -1;
        std::int64_t born = -1;
        engine::detail::FromSqlValue(value, id);
        engine::detail::FromSqlValue(value, born);
        EXPECT_EQ(id, c.id) << c.stored;
        EXPECT_EQ(born, c.born) << c.stored;
    }
}

TEST_F(SqlDatabaseTest, FailuresAreLoggedAndEmpty) {
    struct Case {
        const char* sql;
        std::vector<engine::SqlValue> parameters;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"SELECT * FROM Missing", {}, "no such table: Missing"},
        {"SELEC nothing", {}, "syntax error"},
        {"SELECT * FROM Pets WHERE id = ?", {}, "takes 1 parameters, 0 given"},
        {"INSERT INTO Pets (id) VALUES (?)", {std::int64_t{1}, std::int64_t{2}}, "takes 1 parameters, 2 given"},
        {"  ", {}, "holds no statement"},
    };
    for (const auto& c : cases) {
        // Without this, a message from an earlier case could satisfy the check.
        log.Clear();
        EXPECT_FALSE(db->Query(c.sql, c.parameters)) << c.sql;
        EXPECT_FALSE(db->Execute(c.sql, c.parameters)) << c.sql;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.message)) << c.sql;
    }
    // The refused INSERT in the cases above stored nothing, so id 1 is still free here.
    db->Execute("INSERT INTO Pets (id) VALUES (1)");
    log.Clear();
    EXPECT_FALSE(db->Insert("INSERT INTO Pets (id) VALUES (?)", {std::int64_t{1}}));  // duplicate key
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UNIQUE constraint failed"));
    EXPECT_EQ(db->Query("SELECT * FROM Pets")->size(), 1u);  // the cached statement still works
}

TEST(SqlOpenTest, FolderThatCannotHoldTheFileIsAnError) {
    testing_support::TempDir dir;
    engine::LogCapture log;
    // SQLite creates a missing file but not a missing folder.
    EXPECT_FALSE(engine::SqlDatabase::Open((dir / "missing" / "x.db").string()));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Cannot open the database"));
}

// The database holds children's names: the file and the -wal and -shm files SQLite makes
// beside it are their owner's only, also under the usual umask 022 of a test, and an older
// file that others could read is closed when it is opened.
TEST(SqlOpenTest, TheFileAndItsWalFilesAreTheOwnersOnly) {
    namespace fs = std::filesystem;
    testing_support::TempDir dir;
    for (bool existing : {false, true}) {
        const fs::path file = dir / (existing ? "old.db" : "new.db");
        if (existing) {
            // The returned handle is dropped at once, which closes the file before its mode is
            // loosened to 0644.
            ASSERT_TRUE(engine::SqlDatabase::Open(file.string()));
            fs::permissions(file, fs::perms(0644));
        }
        auto db = engine::SqlDatabase::Open(file.string());
        ASSERT_TRUE(db);
        // A write brings the -wal and -shm files into being. The database must stay open during
        // the checks, because SQLite normally deletes both when the last connection closes.
        ASSERT_TRUE(db->Execute("CREATE TABLE Kids (name TEXT)"));
        for (const char* suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(fs::status(file.string() + suffix).permissions() & fs::perms::mask,
                      fs::perms::owner_read | fs::perms::owner_write)
                << file << suffix;
    }
}

}  // namespace
