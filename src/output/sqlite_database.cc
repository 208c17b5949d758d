#include "output/sqlite_database.h"

#include <sqlite3.h>

#include <string_view>

#include "output/html_output.h"
#include "output/json_text.h"
#include "output/run_messages.h"
#include "tables/call_catalogue.h"
#include "tables/call_classes.h"

#ifndef CALLSIFT_VERSION
#error "CALLSIFT_VERSION must be defined by the build"
#endif

namespace callsift {

// A record's number is its primary key. A file is stored as its row plus one, or null when there
// is none. Strings are keyed by record number and a 1-based position. args is null for a cut
// record.
const char* const kDatabaseSchema = R"sql(CREATE TABLE run (
  log TEXT NOT NULL,
  log_size INTEGER,
  version TEXT NOT NULL,
  options TEXT NOT NULL,
  start_offset INTEGER NOT NULL,
  end_offset INTEGER NOT NULL,
  records_read INTEGER NOT NULL,
  records INTEGER NOT NULL,
  end_reason TEXT NOT NULL,
  end_sentence TEXT NOT NULL,
  end_note TEXT
);
CREATE TABLE records (
  number INTEGER PRIMARY KEY,
  offset INTEGER NOT NULL,
  word1 INTEGER NOT NULL,
  word2 INTEGER NOT NULL,
  leading INTEGER,
  ordinal INTEGER NOT NULL,
  call TEXT NOT NULL,
  class TEXT NOT NULL,
  classes TEXT NOT NULL,
  line TEXT NOT NULL,
  args TEXT,
  file INTEGER,
  file_inferred INTEGER
);
CREATE TABLE strings (
  record INTEGER NOT NULL,
  position INTEGER NOT NULL,
  text TEXT NOT NULL,
  PRIMARY KEY (record, position)
) WITHOUT ROWID;
CREATE TABLE files (
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL,
  first INTEGER NOT NULL,
  last INTEGER NOT NULL,
  calls TEXT NOT NULL,
  access TEXT NOT NULL,
  share TEXT NOT NULL,
  disposition TEXT NOT NULL,
  inferred_handles TEXT NOT NULL,
  inferred_reads INTEGER NOT NULL,
  inferred_read_bytes INTEGER NOT NULL,
  inferred_writes INTEGER NOT NULL,
  inferred_write_bytes INTEGER NOT NULL,
  inferred_queries INTEGER NOT NULL,
  inferred_masks TEXT NOT NULL,
  inferred_calls TEXT NOT NULL
);
)sql";

namespace {

// Made once the rows are in: building an index over sorted rows is faster
// than keeping it up to date row by row.
constexpr const char* kIndexes =
    "CREATE INDEX records_call ON records(call);\n"
    "CREATE INDEX records_class ON records(class);\n"
    "CREATE INDEX records_offset ON records(offset);\n";

// The database is written whole into a new file and only then renamed into
// place: no journal and no syncs while it is written.
constexpr const char* kSettings =
    "PRAGMA page_size=16384; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
    "PRAGMA locking_mode=EXCLUSIVE;"
    "PRAGMA cache_size=-16384; PRAGMA temp_store=FILE;";

// A files view row's columns, from its JSON as the page writes it.
constexpr const char* kInsertFile =
    "INSERT INTO files SELECT ?1, json_extract(j, '$.path'), json_extract(j, '$.first'),"
    " json_extract(j, '$.last'), json_extract(j, '$.calls'), json_extract(j, '$.access'),"
    " json_extract(j, '$.share'), json_extract(j, '$.disposition'),"
    " json_extract(j, '$.inferred.handles'), json_extract(j, '$.inferred.reads'),"
    " json_extract(j, '$.inferred.readBytes'), json_extract(j, '$.inferred.writes'),"
    " json_extract(j, '$.inferred.writeBytes'), json_extract(j, '$.inferred.queries'),"
    " json_extract(j, '$.inferred.masks'), json_extract(j, '$.inferred.calls')"
    " FROM (SELECT ?2 AS j)";

// Sizes the string to JsonStringRoom's upper bound, lets PutJsonString write the quoted and
// escaped text, then trims the string to where that text ends.
std::string JsonStringOf(std::string_view text) {
  std::string json(JsonStringRoom(text.size()), '\0');
  json.resize(static_cast<size_t>(PutJsonString(json.data(), text) - json.data()));
  return json;
}

// A known call's classes as a JSON array, in kCallClassNames' order.
std::string ClassesJson(uint32_t ordinal) {
  std::string json = "[";
  // An ordinal outside 1..kCallCount has no classes and gives "[]".
  const uint16_t classes = ordinal >= 1 && ordinal <= kCallCount ? ClassesOfCall(ordinal) : 0;
  for (const CallClassName& name : kCallClassNames) {
    if ((classes & name.bit) == 0) continue;
    if (json.size() > 1) json += ',';
    json += JsonStringOf(name.name);
  }
  return json + "]";
}

// With SQLITE_STATIC, SQLite uses the bytes in place without copying them, so the text must stay
// alive and unchanged until the statement has been stepped.
void BindText(sqlite3_stmt* statement, int column, std::string_view text) {
  sqlite3_bind_text64(statement, column, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

}  // namespace

SqliteDatabase::SqliteDatabase() = default;

SqliteDatabase::~SqliteDatabase() { Close(); }

void SqliteDatabase::Close() {
  sqlite3_finalize(insert_record_);
  sqlite3_finalize(insert_string_);
  insert_record_ = nullptr;
  insert_string_ = nullptr;
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

// Keeps only the first message, so that later failures that follow from it don't hide it.
bool SqliteDatabase::Fail() {
  if (error_.empty()) error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
  return false;
}

bool SqliteDatabase::Execute(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || Fail();
}

bool SqliteDatabase::Prepare(const char* sql, sqlite3_stmt*& statement) {
  return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) ==
             SQLITE_OK ||
         Fail();
}

// The reset comes right after the step so the prepared statement can be bound again for the next
// row; an insert that succeeds gives SQLITE_DONE.
bool SqliteDatabase::Step(sqlite3_stmt* statement) {
  const int status = sqlite3_step(statement);
  sqlite3_reset(statement);
  return status == SQLITE_DONE || Fail();
}

bool SqliteDatabase::Open(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    return Fail();
  }
  sqlite3_extended_result_codes(db_, 1);
  // The settings precede BEGIN because page_size must be set before the first table is created and
  // journal_mode cannot change inside a transaction. Everything from here to Finish's COMMIT is
  // one transaction.
  return Execute(kSettings) && Execute("BEGIN") && Execute(kDatabaseSchema) &&
         Prepare(
             "INSERT INTO records VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
             insert_record_) &&
         Prepare("INSERT INTO strings VALUES (?1, ?2, ?3)", insert_string_);
}

bool SqliteDatabase::Record(const RecordRow& row) {
  // Each ordinal's classes JSON is built once and cached by ordinal; the vector grows to the
  // highest ordinal seen, so ordinal 300 resizes it to 301 entries.
  if (row.ordinal >= classes_json_.size()) classes_json_.resize(row.ordinal + 1);
  std::string& classes = classes_json_[row.ordinal];
  if (classes.empty()) classes = ClassesJson(row.ordinal);
  sqlite3_stmt* const s = insert_record_;
  sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(row.number));
  sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(row.offset));
  sqlite3_bind_int64(s, 3, row.word1);
  sqlite3_bind_int64(s, 4, row.word2);
  if (row.has_leading) {
    sqlite3_bind_int64(s, 5, row.leading);
  } else {
    sqlite3_bind_null(s, 5);
  }
  sqlite3_bind_int64(s, 6, row.ordinal);
  BindText(s, 7, row.call);
  BindText(s, 8, PrimaryClass(row.ordinal));
  BindText(s, 9, classes);
  BindText(s, 10, row.line);
  if (row.cut) {
    sqlite3_bind_null(s, 11);
  } else {
    BindText(s, 11, row.args);
  }
  // Stored one-based: row 0 becomes 1, the same numbering Files gives its rows.
  if (row.file.has_row()) {
    sqlite3_bind_int64(s, 12, row.file.row + 1);
    sqlite3_bind_int64(s, 13, row.file.inferred ? 1 : 0);
  } else {
    sqlite3_bind_null(s, 12);
    sqlite3_bind_null(s, 13);
  }
  if (!Step(s)) return false;
  // records_ counts only the rows inserted; Finish stores it beside the loop's count of records
  // read.
  ++records_;
  for (size_t i = 0; i < row.strings.size(); ++i) {
    sqlite3_bind_int64(insert_string_, 1, static_cast<sqlite3_int64>(row.number));
    // A row's strings take positions 1, 2, … in their order.
    sqlite3_bind_int64(insert_string_, 2, static_cast<sqlite3_int64>(i + 1));
    BindText(insert_string_, 3, row.strings[i]);
    if (!Step(insert_string_)) return false;
  }
  return true;
}

bool SqliteDatabase::Files(const FileActivity& files) {
  sqlite3_stmt* insert = nullptr;
  // Prepared and finalized within this call only. Each row goes in as its JSON, and json_extract
  // pulls out the columns in SQL.
  if (!Prepare(kInsertFile, insert)) return false;
  bool stored = true;
  sqlite3_int64 id = 0;
  for (const FileRow& row : files.rows()) {
    const std::string json = FileRowJson(files, row);
    sqlite3_bind_int64(insert, 1, ++id);
    BindText(insert, 2, json);
    if (!(stored = Step(insert))) break;
  }
  sqlite3_finalize(insert);
  return stored;
}

bool SqliteDatabase::Finish(const DatabaseRun& run, const RunEnd& end) {
  // Without an open handle there is nothing to finish; Fail keeps any earlier error, or else
  // records "out of memory".
  if (db_ == nullptr) return Fail();
  std::string options = "[";
  for (const std::string& option : run.options) {
    if (options.size() > 1) options += ',';
    options += JsonStringOf(option);
  }
  options += ']';
  sqlite3_stmt* insert = nullptr;
  if (!Prepare("INSERT INTO run VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)", insert)) {
    return false;
  }
  const std::string sentence = RunEndSentence(end);
  const std::string note = RunEndNote(end);
  BindText(insert, 1, run.log_name);
  if (run.log_size) {
    sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(*run.log_size));
  } else {
    sqlite3_bind_null(insert, 2);
  }
  BindText(insert, 3, CALLSIFT_VERSION);
  BindText(insert, 4, options);
  sqlite3_bind_int64(insert, 5, static_cast<sqlite3_int64>(end.start_offset));
  sqlite3_bind_int64(insert, 6, static_cast<sqlite3_int64>(end.end_offset));
  sqlite3_bind_int64(insert, 7, static_cast<sqlite3_int64>(end.loop.records));
  sqlite3_bind_int64(insert, 8, static_cast<sqlite3_int64>(records_));
  BindText(insert, 9, RunEndReason(end));
  BindText(insert, 10, sentence);
  if (note.empty()) {
    sqlite3_bind_null(insert, 11);
  } else {
    BindText(insert, 11, note);
  }
  const bool stored = Step(insert);
  sqlite3_finalize(insert);
  // The indexes are built once every row is in, then the single transaction commits. On a failure
  // the statements are left for Close to finalize.
  if (!stored || !Execute(kIndexes) || !Execute("COMMIT")) return false;
  // The inserts are finalized first because sqlite3_close returns SQLITE_BUSY while prepared
  // statements remain.
  sqlite3_finalize(insert_record_);
  sqlite3_finalize(insert_string_);
  insert_record_ = nullptr;
  insert_string_ = nullptr;
  // On a failed close db_ is kept, so Close tries again later.
  if (sqlite3_close(db_) != SQLITE_OK) return Fail();
  db_ = nullptr;
  return true;
}

}  // namespace callsift
