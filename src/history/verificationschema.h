#pragma once

// The tables of verification runs in the history database, as one list of
// CREATE statements that HistoryStore runs with the rest of its schema
// (in the same transaction, before the first entry is written). Each is
// idempotent; a later migration can take the list as it stands.
//
//   reference_register       the register of references: one row per serial
//                            number, replaced when the reference is
//                            recalibrated, removed when it leaves
//   certificate_numbers      every certificate number issued, per site, with
//                            its place in that site's sequence; the primary
//                            key keeps a number from being issued twice
//   verification_runs        one row per run: its calibration record in
//                            records (the unit's history), the certificate
//                            number, verdict, span, tolerance, who, where,
//                            conditions, and the whole record as JSON
//   verification_points      the points of each pass (as found, as left)
//   verification_references  the copy of each register row the run used, as
//                            it stood on the day
//
// The run tables are append-only: a trigger refuses any UPDATE, as the
// change log's does. Dates are yyyy-MM-dd texts, times milliseconds since
// 1970-01-01 UTC.
namespace VerificationSchema {

inline constexpr const char *Statements[] = {
    "CREATE TABLE IF NOT EXISTS reference_register ("
    " serial TEXT PRIMARY KEY, kind TEXT NOT NULL, make_model TEXT,"
    " certificate TEXT NOT NULL, calibrated_on TEXT NOT NULL, due_on TEXT NOT NULL,"
    " accuracy TEXT NOT NULL, unit TEXT NOT NULL, full_scale REAL, changed_utc_ms INTEGER)",
    "CREATE TABLE IF NOT EXISTS certificate_numbers ("
    " site TEXT NOT NULL, seq INTEGER NOT NULL, number TEXT NOT NULL UNIQUE,"
    " issued_utc_ms INTEGER, PRIMARY KEY (site, seq))",
    "CREATE TABLE IF NOT EXISTS verification_runs ("
    " id INTEGER PRIMARY KEY, record_id INTEGER NOT NULL REFERENCES records(id),"
    " certificate_number TEXT, site TEXT, tag TEXT, customer TEXT, technician TEXT,"
    " laboratory TEXT, unit_id TEXT, firmware TEXT, started_utc_ms INTEGER,"
    " ended_utc_ms INTEGER, verdict TEXT NOT NULL, adjusted INTEGER NOT NULL,"
    " span_low REAL, span_high REAL, span_unit TEXT, tolerance TEXT, decision_rule TEXT,"
    " temperature_c REAL, humidity_pct REAL, warnings TEXT, document TEXT)",
    "CREATE INDEX IF NOT EXISTS verification_runs_unit ON verification_runs (unit_id)",
    "CREATE TABLE IF NOT EXISTS verification_points ("
    " run_id INTEGER NOT NULL REFERENCES verification_runs(id), phase TEXT NOT NULL,"
    " point_index INTEGER NOT NULL, direction TEXT, target_pct REAL, target REAL, status TEXT,"
    " applied REAL, reading REAL, error_pct_span REAL, u_k2_pct_span REAL, output REAL,"
    " output_expected REAL, output_error_pct_span REAL, output_u_k2_pct_span REAL,"
    " verdict TEXT)",
    "CREATE TABLE IF NOT EXISTS verification_references ("
    " run_id INTEGER NOT NULL REFERENCES verification_runs(id), position INTEGER NOT NULL,"
    " serial TEXT NOT NULL, kind TEXT, make_model TEXT, certificate TEXT, calibrated_on TEXT,"
    " due_on TEXT, accuracy TEXT, unit TEXT, full_scale REAL)",
    "CREATE TRIGGER IF NOT EXISTS verification_runs_keep BEFORE UPDATE ON verification_runs"
    " BEGIN SELECT RAISE(ABORT, 'verification runs are kept as written'); END",
    "CREATE TRIGGER IF NOT EXISTS verification_points_keep BEFORE UPDATE ON verification_points"
    " BEGIN SELECT RAISE(ABORT, 'verification runs are kept as written'); END",
    "CREATE TRIGGER IF NOT EXISTS verification_references_keep BEFORE UPDATE ON"
    " verification_references"
    " BEGIN SELECT RAISE(ABORT, 'verification runs are kept as written'); END",
};

} // namespace VerificationSchema
