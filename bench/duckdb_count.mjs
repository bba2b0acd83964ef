// The query a user would run in an embedded analytical database instead of
// Tarnwick: read a list with every column as text and count its lines and
// its distinct (Phone, Country) pairs. Prints the two counts and the seconds
// the query took, timed in this process from an open in-memory database to
// the answer, without node's start.
//
// usage: node duckdb_count.mjs LIST DELIMITER
import { DuckDBInstance } from '@duckdb/node-api';

const [list, delimiter] = process.argv.slice(2);
const literal = (text) => `'${text.replaceAll("'", "''")}'`;
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
const started = process.hrtime.bigint();
const reader = await connection.runAndReadAll(
  `SELECT count(*), count(DISTINCT (Phone, Country))
   FROM read_csv(${literal(list)}, all_varchar = true, delim = ${literal(delimiter)}, header = true)`);
const seconds = Number(process.hrtime.bigint() - started) / 1e9;
const [lines, pairs] = reader.getRows()[0];
console.log(`${lines} ${pairs} ${seconds.toFixed(4)}`);
