// Runs the SQL in the file named by the first argument with DuckDB, in a
// database in memory, and prints the result as the recipes of
// doc/queries.md show it: the column names, then each row, `|` between the
// columns and nothing for NULL.
import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync } from 'node:fs';

const sql = readFileSync(process.argv[2], 'utf8');
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
const result = await connection.runAndReadAll(sql);
console.log(result.columnNames().join('|'));
for (const row of result.getRowsJS()) {
  console.log(row.map((value) => (value === null ? '' : String(value))).join('|'));
}
