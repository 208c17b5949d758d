// A run stored in an SQLite database file (doc/sqlite-schema.md): the
// tables run, records, strings and files, written in one transaction with
// prepared statements, and the indexes on call, class and offset made at
// the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decode/run_end.h"
#include "output/database_rows.h"

struct sqlite3;
struct sqlite3_stmt;

namespace callsift {

// What the run table says besides how the run ended.
struct DatabaseRun {
  std::string log_name;              // the log as given, or "standard input"
  std::optional<uint64_t> log_size;  // none for a pipe
  std::vector<std::string> options;  // the options given, as given
};

// The schema's SQL, as doc/sqlite-schema.md shows it.
extern const char* const kDatabaseSchema;

class SqliteDatabase : public DatabaseWriter {
 public:
  SqliteDatabase();
  ~SqliteDatabase() override;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Opens the database at `path`, an empty file or none, makes its tables
  // and begins the transaction. False on failure (see error()).
  bool Open(const std::string& path);

  bool Record(const RecordRow& row) override;
  bool Files(const FileActivity& files) override;

  // Stores the run's row, makes the indexes, commits and closes. False on
  // failure (see error()).
  bool Finish(const DatabaseRun& run, const RunEnd& end);

  // The records stored so far.
  uint64_t records() const { return records_; }

  // What went wrong, as SQLite says it; empty when nothing did.
  const std::string& error() const { return error_; }

 private:
  bool Execute(const char* sql);
  bool Prepare(const char* sql, sqlite3_stmt*& statement);
  bool Step(sqlite3_stmt* statement);
  bool Fail();
  void Close();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_record_ = nullptr;
  sqlite3_stmt* insert_string_ = nullptr;
  std::string error_;
  uint64_t records_ = 0;
  // Each call's classes as a JSON array, made when first needed.
  std::vector<std::string> classes_json_;
};

}  // namespace callsift
