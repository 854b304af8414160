#include "school/SchoolSchema.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace SchoolSchema {

namespace {

// Version 1, from nothing, as it was first made (the cluster's shared roles, made when missing);
// version 2 follows at once.
const char *const CreateV1[] = {
    "DO $$ BEGIN"
    " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'mavo_learners') THEN"
    "  CREATE ROLE mavo_learners NOLOGIN NOINHERIT; END IF;"
    " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'mavo_instructors') THEN"
    "  CREATE ROLE mavo_instructors NOLOGIN NOINHERIT; END IF;"
    " END $$",
    "CREATE SCHEMA IF NOT EXISTS mavo",
    "REVOKE ALL ON SCHEMA mavo FROM PUBLIC",
    "CREATE TABLE mavo.meta(version integer NOT NULL)",
    "INSERT INTO mavo.meta(version) VALUES (1)",
    "CREATE TABLE mavo.learners(login text PRIMARY KEY, full_name text NOT NULL,"
    " group_name text NOT NULL DEFAULT '', active boolean NOT NULL DEFAULT true,"
    " created_at timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE mavo.instructors(login text PRIMARY KEY, full_name text NOT NULL,"
    " active boolean NOT NULL DEFAULT true, created_at timestamptz NOT NULL DEFAULT now())",
    "CREATE TABLE mavo.answers(id uuid PRIMARY KEY,"
    " learner text NOT NULL DEFAULT current_user REFERENCES mavo.learners(login),"
    " question bytea NOT NULL CHECK (octet_length(question) = 32), is_right boolean NOT NULL,"
    " answered_at timestamptz NOT NULL, mode smallint NOT NULL, device uuid NOT NULL,"
    " received_at timestamptz NOT NULL DEFAULT clock_timestamp())",
    "CREATE INDEX answers_learner_received ON mavo.answers(learner, received_at)",
    "CREATE TABLE mavo.tests(id uuid PRIMARY KEY,"
    " learner text NOT NULL DEFAULT current_user REFERENCES mavo.learners(login),"
    " started_at timestamptz NOT NULL, finished_at timestamptz NOT NULL, mode smallint NOT NULL,"
    " status smallint NOT NULL, answered smallint NOT NULL, right_answers smallint NOT NULL,"
    " card integer, category integer, device uuid NOT NULL,"
    " received_at timestamptz NOT NULL DEFAULT clock_timestamp())",
    "CREATE INDEX tests_learner_started ON mavo.tests(learner, started_at)",
    "CREATE TABLE mavo.progress(learner text NOT NULL, question bytea NOT NULL,"
    " answers integer NOT NULL, right_answers integer NOT NULL, first_at timestamptz NOT NULL,"
    " last_at timestamptz NOT NULL, last_right boolean NOT NULL, PRIMARY KEY (learner, question))",
    "CREATE TABLE mavo.memory(learner text NOT NULL DEFAULT current_user REFERENCES mavo.learners(login),"
    " question bytea NOT NULL CHECK (octet_length(question) = 32), stability double precision NOT NULL,"
    " difficulty double precision NOT NULL, last_review timestamptz NOT NULL, first_right boolean NOT NULL,"
    " last_right boolean NOT NULL, answers integer NOT NULL,"
    " updated_at timestamptz NOT NULL DEFAULT clock_timestamp(), PRIMARY KEY (learner, question))",
    // The progress row of each answer's learner and question, in the answer's transaction. It
    // runs with the rights of the schema's owner, since learners may not write progress.
    "CREATE FUNCTION mavo.answer_to_progress() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER"
    " SET search_path = pg_catalog, mavo AS $$ BEGIN"
    " INSERT INTO mavo.progress AS p(learner, question, answers, right_answers, first_at, last_at, last_right)"
    " VALUES (NEW.learner, NEW.question, 1, NEW.is_right::int, NEW.answered_at, NEW.answered_at, NEW.is_right)"
    " ON CONFLICT (learner, question) DO UPDATE SET answers = p.answers + 1,"
    " right_answers = p.right_answers + excluded.right_answers,"
    " first_at = least(p.first_at, excluded.first_at),"
    " last_right = CASE WHEN excluded.last_at >= p.last_at THEN excluded.last_right ELSE p.last_right END,"
    " last_at = greatest(p.last_at, excluded.last_at);"
    " RETURN NULL; END $$",
    "REVOKE ALL ON FUNCTION mavo.answer_to_progress() FROM PUBLIC",
    "CREATE TRIGGER answer_to_progress AFTER INSERT ON mavo.answers"
    " FOR EACH ROW EXECUTE FUNCTION mavo.answer_to_progress()",
    // Who may do what.
    "GRANT USAGE ON SCHEMA mavo TO mavo_learners, mavo_instructors",
    "GRANT SELECT ON ALL TABLES IN SCHEMA mavo TO mavo_instructors",
    "GRANT SELECT, INSERT ON mavo.answers, mavo.tests TO mavo_learners",
    "GRANT SELECT ON mavo.progress, mavo.meta TO mavo_learners",
    "GRANT SELECT, INSERT, UPDATE ON mavo.memory TO mavo_learners",
    "ALTER TABLE mavo.answers ENABLE ROW LEVEL SECURITY",
    "ALTER TABLE mavo.tests ENABLE ROW LEVEL SECURITY",
    "ALTER TABLE mavo.progress ENABLE ROW LEVEL SECURITY",
    "ALTER TABLE mavo.memory ENABLE ROW LEVEL SECURITY",
    "ALTER TABLE mavo.learners ENABLE ROW LEVEL SECURITY",
    "ALTER TABLE mavo.instructors ENABLE ROW LEVEL SECURITY",
    "CREATE POLICY own_read ON mavo.answers FOR SELECT TO mavo_learners USING (learner = current_user)",
    "CREATE POLICY own_add ON mavo.answers FOR INSERT TO mavo_learners WITH CHECK (learner = current_user)",
    "CREATE POLICY own_read ON mavo.tests FOR SELECT TO mavo_learners USING (learner = current_user)",
    "CREATE POLICY own_add ON mavo.tests FOR INSERT TO mavo_learners WITH CHECK (learner = current_user)",
    "CREATE POLICY own_read ON mavo.progress FOR SELECT TO mavo_learners USING (learner = current_user)",
    "CREATE POLICY own_read ON mavo.memory FOR SELECT TO mavo_learners USING (learner = current_user)",
    "CREATE POLICY own_add ON mavo.memory FOR INSERT TO mavo_learners WITH CHECK (learner = current_user)",
    "CREATE POLICY own_change ON mavo.memory FOR UPDATE TO mavo_learners"
    " USING (learner = current_user) WITH CHECK (learner = current_user)",
    "CREATE POLICY all_read ON mavo.answers FOR SELECT TO mavo_instructors USING (true)",
    "CREATE POLICY all_read ON mavo.tests FOR SELECT TO mavo_instructors USING (true)",
    "CREATE POLICY all_read ON mavo.progress FOR SELECT TO mavo_instructors USING (true)",
    "CREATE POLICY all_read ON mavo.memory FOR SELECT TO mavo_instructors USING (true)",
    "CREATE POLICY all_read ON mavo.learners FOR SELECT TO mavo_instructors USING (true)",
    "CREATE POLICY all_read ON mavo.instructors FOR SELECT TO mavo_instructors USING (true)",
};

// Version 2: each school's own roles, limits, values the server checks, and learners' writes
// only through functions. Run after version 1, on a new database as on an old one.
const char *const UpgradeTo2[] = {
    // The roles of this database alone, named after it (its oid: unique on the cluster) and
    // kept in meta, since another school on the same cluster has roles of its own.
    "ALTER TABLE mavo.meta ADD COLUMN learners_role text, ADD COLUMN instructors_role text",
    "UPDATE mavo.meta SET learners_role = 'mavo_' || d.oid || '_learners',"
    " instructors_role = 'mavo_' || d.oid || '_instructors'"
    " FROM pg_database d WHERE d.datname = current_database()",
    "DO $$ DECLARE lr text; ir text; BEGIN"
    " SELECT learners_role, instructors_role INTO lr, ir FROM mavo.meta;"
    " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = lr) THEN"
    "  EXECUTE format('CREATE ROLE %I NOLOGIN NOINHERIT', lr); END IF;"
    " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = ir) THEN"
    "  EXECUTE format('CREATE ROLE %I NOLOGIN NOINHERIT', ir); END IF;"
    " EXECUTE format('COMMENT ON ROLE %I IS %L', lr, 'learners of the school in database ' || current_database());"
    " EXECUTE format('COMMENT ON ROLE %I IS %L', ir, 'instructors of the school in database ' || current_database());"
    // Only this school's people connect to its database.
    " EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());"
    " EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I, %I', current_database(), lr, ir);"
    " END $$",
    // The people of this school move from the cluster's shared roles of version 1 to this
    // school's, and the shared roles lose every right here.
    "DO $$ DECLARE lr text; ir text; people text; BEGIN"
    " SELECT learners_role, instructors_role INTO lr, ir FROM mavo.meta;"
    " SELECT string_agg(quote_ident(l.login), ', ') INTO people FROM mavo.learners l JOIN pg_roles r ON r.rolname = l.login;"
    " IF people IS NOT NULL THEN EXECUTE format('GRANT %I TO %s', lr, people); END IF;"
    " SELECT string_agg(quote_ident(i.login), ', ') INTO people FROM mavo.instructors i JOIN pg_roles r ON r.rolname = i.login;"
    " IF people IS NOT NULL THEN EXECUTE format('GRANT %I TO %s', ir, people); END IF;"
    " FOR people IN SELECT format('REVOKE %I FROM %I', g.rolname, r.rolname) FROM (SELECT login FROM mavo.learners"
    "  UNION SELECT login FROM mavo.instructors) l JOIN pg_roles r ON r.rolname = l.login"
    "  JOIN pg_auth_members m ON m.member = r.oid JOIN pg_roles g ON g.oid = m.roleid"
    "  WHERE g.rolname IN ('mavo_learners', 'mavo_instructors') LOOP EXECUTE people; END LOOP;"
    " END $$",
    "DO $$ DECLARE p record; BEGIN"
    " FOR p IN SELECT policyname, tablename FROM pg_policies WHERE schemaname = 'mavo' LOOP"
    "  EXECUTE format('DROP POLICY %I ON mavo.%I', p.policyname, p.tablename); END LOOP;"
    " IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'mavo_learners') THEN"
    "  REVOKE ALL ON ALL TABLES IN SCHEMA mavo FROM mavo_learners; REVOKE ALL ON SCHEMA mavo FROM mavo_learners; END IF;"
    " IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'mavo_instructors') THEN"
    "  REVOKE ALL ON ALL TABLES IN SCHEMA mavo FROM mavo_instructors; REVOKE ALL ON SCHEMA mavo FROM mavo_instructors; END IF;"
    " END $$",
    "REVOKE CREATE ON SCHEMA public FROM PUBLIC",
    // Values that cannot be true are set aside (for the administrator to look at) before the
    // checks below are added: a time out of the program's era or in the future, a mode or a
    // status that does not exist, counts out of their bounds, a memory that is not a number.
    "CREATE TABLE mavo.set_aside(kind text NOT NULL, learner text, row_data jsonb NOT NULL,"
    " set_at timestamptz NOT NULL DEFAULT clock_timestamp())",
    "CREATE FUNCTION mavo.possible_time(t timestamptz, received timestamptz) RETURNS boolean"
    " LANGUAGE sql IMMUTABLE PARALLEL SAFE AS"
    " $$ SELECT t >= timestamptz '2020-01-01 00:00:00+00' AND t <= received + interval '1 hour' $$",
    "WITH gone AS (DELETE FROM mavo.answers WHERE NOT (mavo.possible_time(answered_at, received_at)"
    " AND mode BETWEEN 1 AND 8) RETURNING *)"
    " INSERT INTO mavo.set_aside(kind, learner, row_data) SELECT 'answers', learner, to_jsonb(gone) FROM gone",
    "WITH gone AS (DELETE FROM mavo.tests WHERE NOT (mavo.possible_time(started_at, received_at)"
    " AND mavo.possible_time(finished_at, received_at) AND started_at <= finished_at AND mode BETWEEN 1 AND 8"
    " AND status BETWEEN 0 AND 6 AND answered BETWEEN 0 AND 5000 AND right_answers BETWEEN 0 AND answered"
    " AND coalesce(card BETWEEN 1 AND 10000, true) AND coalesce(category BETWEEN 1 AND 10000, true)) RETURNING *)"
    " INSERT INTO mavo.set_aside(kind, learner, row_data) SELECT 'tests', learner, to_jsonb(gone) FROM gone",
    "WITH gone AS (DELETE FROM mavo.memory WHERE NOT (stability >= 0.001 AND stability <= 1e6"
    " AND difficulty BETWEEN 1 AND 10 AND mavo.possible_time(last_review, updated_at)"
    " AND answers BETWEEN 1 AND 1000000) RETURNING *)"
    " INSERT INTO mavo.set_aside(kind, learner, row_data) SELECT 'memory', learner, to_jsonb(gone) FROM gone",
    // The progress rows again from the answers kept, when any were set aside.
    "DO $$ BEGIN IF EXISTS (SELECT FROM mavo.set_aside WHERE kind = 'answers') THEN"
    " DELETE FROM mavo.progress;"
    " INSERT INTO mavo.progress(learner, question, answers, right_answers, first_at, last_at, last_right)"
    " SELECT learner, question, count(*), count(*) FILTER (WHERE is_right), min(answered_at), max(answered_at),"
    " (array_agg(is_right ORDER BY answered_at DESC))[1] FROM mavo.answers GROUP BY learner, question;"
    " END IF; END $$",
    "ALTER TABLE mavo.answers ADD CONSTRAINT answer_possible CHECK (mavo.possible_time(answered_at, received_at)"
    " AND mode BETWEEN 1 AND 8)",
    "ALTER TABLE mavo.tests ADD CONSTRAINT test_possible CHECK (mavo.possible_time(started_at, received_at)"
    " AND mavo.possible_time(finished_at, received_at) AND started_at <= finished_at AND mode BETWEEN 1 AND 8"
    " AND status BETWEEN 0 AND 6 AND answered BETWEEN 0 AND 5000 AND right_answers BETWEEN 0 AND answered"
    " AND card BETWEEN 1 AND 10000 AND category BETWEEN 1 AND 10000)",
    "ALTER TABLE mavo.memory ADD CONSTRAINT memory_possible CHECK (stability >= 0.001 AND stability <= 1e6"
    " AND difficulty BETWEEN 1 AND 10 AND mavo.possible_time(last_review, updated_at)"
    " AND answers BETWEEN 1 AND 1000000)",
    // Each learner's memories in one row, kept by triggers on mavo.memory, so that a report of
    // every learner reads a row per learner rather than gathering every memory: per question
    // its 32-byte key, the stability (float8), the last review (ms since 1970, int8) and the
    // number of answers (int4), big-endian, and a byte of flags (1: first answer right, 2: last
    // answer right); 53 bytes a question, by key.
    "CREATE TABLE mavo.summary(learner text PRIMARY KEY REFERENCES mavo.learners(login),"
    " memories bytea NOT NULL, updated_at timestamptz NOT NULL DEFAULT clock_timestamp())",
    "CREATE FUNCTION mavo.memories_of(who text) RETURNS bytea LANGUAGE sql STABLE"
    " SET search_path = pg_catalog, mavo AS"
    " $$ SELECT coalesce(string_agg(m.question || float8send(m.stability)"
    " || int8send((date_part('epoch', m.last_review) * 1000)::bigint) || int4send(m.answers)"
    " || set_byte(decode('00', 'hex'), 0, m.first_right::int + 2 * m.last_right::int), ''::bytea ORDER BY m.question), ''::bytea)"
    " FROM mavo.memory m WHERE m.learner = who $$",
    "CREATE FUNCTION mavo.memory_to_summary() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER"
    " SET search_path = pg_catalog, mavo AS $$ BEGIN"
    " INSERT INTO mavo.summary AS s(learner, memories) SELECT c.learner, mavo.memories_of(c.learner)"
    "  FROM (SELECT DISTINCT learner FROM changed) c"
    "  ON CONFLICT (learner) DO UPDATE SET memories = excluded.memories, updated_at = clock_timestamp();"
    " RETURN NULL; END $$",
    "REVOKE ALL ON FUNCTION mavo.memory_to_summary(), mavo.memories_of(text) FROM PUBLIC",
    "CREATE TRIGGER memory_added_to_summary AFTER INSERT ON mavo.memory REFERENCING NEW TABLE AS changed"
    " FOR EACH STATEMENT EXECUTE FUNCTION mavo.memory_to_summary()",
    "CREATE TRIGGER memory_changed_to_summary AFTER UPDATE ON mavo.memory REFERENCING NEW TABLE AS changed"
    " FOR EACH STATEMENT EXECUTE FUNCTION mavo.memory_to_summary()",
    "CREATE TRIGGER memory_removed_from_summary AFTER DELETE ON mavo.memory REFERENCING OLD TABLE AS changed"
    " FOR EACH STATEMENT EXECUTE FUNCTION mavo.memory_to_summary()",
    "INSERT INTO mavo.summary(learner, memories) SELECT DISTINCT learner, mavo.memories_of(learner) FROM mavo.memory",
    // Who sent an answer whose id another login already holds: for the administrator.
    "CREATE TABLE mavo.conflicts(learner text NOT NULL, id uuid NOT NULL, holder text NOT NULL,"
    " kind text NOT NULL, seen_at timestamptz NOT NULL DEFAULT clock_timestamp())",
    // The learner who calls, when an active learner of this school; else refused.
    "CREATE FUNCTION mavo.caller() RETURNS text LANGUAGE plpgsql STABLE SECURITY DEFINER"
    " SET search_path = pg_catalog, pg_temp AS $$ BEGIN"
    " IF NOT EXISTS (SELECT FROM mavo.learners WHERE login = session_user AND active) THEN"
    "  RAISE EXCEPTION 'not an active learner of this school' USING ERRCODE = '42501'; END IF;"
    " RETURN session_user; END $$",
    // A learner's answers: at most 1000 a call and 50,000 a day; each row's state back —
    // 'held' (the server has it for this login), 'taken' (another login holds its id) or
    // 'refused' (a value that cannot be true, such as a time ahead of the server's clock).
    "CREATE FUNCTION mavo.send_answers(ids uuid[], questions bytea[], rights boolean[], times bigint[],"
    " modes smallint[], devices uuid[]) RETURNS TABLE(id uuid, state text) LANGUAGE plpgsql SECURITY DEFINER"
    " SET search_path = pg_catalog, pg_temp AS $$"
    " #variable_conflict use_column\n"
    " DECLARE me text := mavo.caller(); n int := cardinality(ids); BEGIN"
    " IF n IS NULL THEN RETURN; END IF;"
    " IF n > 1000 OR cardinality(questions) <> n OR cardinality(rights) <> n OR cardinality(times) <> n"
    "  OR cardinality(modes) <> n OR cardinality(devices) <> n THEN"
    "  RAISE EXCEPTION 'at most 1000 answers a call, every array as long' USING ERRCODE = '54000'; END IF;"
    " IF (SELECT count(*) FROM mavo.answers a WHERE a.learner = me AND a.received_at > clock_timestamp() - interval '1 day')"
    "  + n > 50000 THEN"
    "  RAISE EXCEPTION 'at most 50000 answers a day' USING ERRCODE = '54000'; END IF;"
    " RETURN QUERY WITH t AS (SELECT u.id, u.q, u.r, u.at, u.m, u.d,"
    "  u.id IS NOT NULL AND octet_length(u.q) = 32 AND u.r IS NOT NULL AND u.d IS NOT NULL"
    "  AND u.at BETWEEN 1577836800000 AND extract(epoch FROM clock_timestamp() + interval '1 hour') * 1000"
    "  AND u.m BETWEEN 1 AND 8 AS ok"
    "  FROM unnest(ids, questions, rights, times, modes, devices) AS u(id, q, r, at, m, d)),"
    " ins AS (INSERT INTO mavo.answers AS x(id, learner, question, is_right, answered_at, mode, device)"
    "  SELECT t.id, me, t.q, t.r, to_timestamp(t.at / 1000.0), t.m, t.d FROM t WHERE t.ok"
    "  ON CONFLICT ON CONSTRAINT answers_pkey DO NOTHING RETURNING x.id),"
    " old AS (SELECT a.id, a.learner FROM mavo.answers a WHERE a.id IN (SELECT t.id FROM t)),"
    " logged AS (INSERT INTO mavo.conflicts(learner, id, holder, kind)"
    "  SELECT me, old.id, old.learner, 'answer' FROM old WHERE old.learner <> me)"
    " SELECT t.id, CASE WHEN ins.id IS NOT NULL OR old.learner = me THEN 'held'"
    "  WHEN old.learner IS NOT NULL THEN 'taken' ELSE 'refused' END"
    " FROM t LEFT JOIN ins ON ins.id = t.id LEFT JOIN old ON old.id = t.id;"
    " END $$",
    "CREATE FUNCTION mavo.send_tests(ids uuid[], started bigint[], finished bigint[], modes smallint[],"
    " statuses smallint[], answered smallint[], rights smallint[], cards int[], categories int[], device uuid)"
    " RETURNS TABLE(id uuid, state text) LANGUAGE plpgsql SECURITY DEFINER"
    " SET search_path = pg_catalog, pg_temp AS $$"
    " #variable_conflict use_column\n"
    " DECLARE me text := mavo.caller(); n int := cardinality(ids); BEGIN"
    " IF n IS NULL THEN RETURN; END IF;"
    " IF n > 1000 OR cardinality(started) <> n OR cardinality(finished) <> n OR cardinality(modes) <> n"
    "  OR cardinality(statuses) <> n OR cardinality(answered) <> n OR cardinality(rights) <> n"
    "  OR cardinality(cards) <> n OR cardinality(categories) <> n THEN"
    "  RAISE EXCEPTION 'at most 1000 tests a call, every array as long' USING ERRCODE = '54000'; END IF;"
    " IF (SELECT count(*) FROM mavo.tests t WHERE t.learner = me AND t.received_at > clock_timestamp() - interval '1 day')"
    "  + n > 5000 THEN"
    "  RAISE EXCEPTION 'at most 5000 tests a day' USING ERRCODE = '54000'; END IF;"
    " RETURN QUERY WITH t AS (SELECT u.id, u.s, u.f, u.m, u.st, u.a, u.r, u.c, u.cat,"
    "  u.id IS NOT NULL AND send_tests.device IS NOT NULL AND u.s >= 1577836800000 AND u.s <= u.f"
    "  AND u.f <= extract(epoch FROM clock_timestamp() + interval '1 hour') * 1000"
    "  AND u.m BETWEEN 1 AND 8 AND u.st BETWEEN 0 AND 6 AND u.a BETWEEN 0 AND 5000 AND u.r BETWEEN 0 AND u.a"
    "  AND u.c BETWEEN 0 AND 10000 AND u.cat BETWEEN 0 AND 10000 AS ok"
    "  FROM unnest(ids, started, finished, modes, statuses, answered, rights, cards, categories)"
    "  AS u(id, s, f, m, st, a, r, c, cat)),"
    " ins AS (INSERT INTO mavo.tests AS x(id, learner, started_at, finished_at, mode, status, answered,"
    "  right_answers, card, category, device)"
    "  SELECT t.id, me, to_timestamp(t.s / 1000.0), to_timestamp(t.f / 1000.0), t.m, t.st, t.a, t.r,"
    "  nullif(t.c, 0), nullif(t.cat, 0), send_tests.device FROM t WHERE t.ok"
    "  ON CONFLICT ON CONSTRAINT tests_pkey DO NOTHING RETURNING x.id),"
    " old AS (SELECT o.id, o.learner FROM mavo.tests o WHERE o.id IN (SELECT t.id FROM t)),"
    " logged AS (INSERT INTO mavo.conflicts(learner, id, holder, kind)"
    "  SELECT me, old.id, old.learner, 'test' FROM old WHERE old.learner <> me)"
    " SELECT t.id, CASE WHEN ins.id IS NOT NULL OR old.learner = me THEN 'held'"
    "  WHEN old.learner IS NOT NULL THEN 'taken' ELSE 'refused' END"
    " FROM t LEFT JOIN ins ON ins.id = t.id LEFT JOIN old ON old.id = t.id;"
    " END $$",
    // The memory of questions: kept only where the server holds at least as many answers of the
    // learner to the question as the memory counts and none older than its last review, so that
    // a memory without the answers behind it cannot raise the chance of passing. The number of
    // rows kept back.
    "CREATE FUNCTION mavo.send_memory(questions bytea[], stabilities float8[], difficulties float8[],"
    " reviews bigint[], firsts boolean[], lasts boolean[], counts int[]) RETURNS integer LANGUAGE plpgsql"
    " SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ DECLARE me text := mavo.caller();"
    " n int := cardinality(questions); kept int; BEGIN"
    " IF n IS NULL THEN RETURN 0; END IF;"
    " IF n > 5000 THEN RAISE EXCEPTION 'at most 5000 memories a call' USING ERRCODE = '54000'; END IF;"
    " INSERT INTO mavo.memory AS m(learner, question, stability, difficulty, last_review, first_right, last_right,"
    "  answers)"
    "  SELECT DISTINCT ON (t.q) me, t.q, t.s, t.d, to_timestamp(t.lr / 1000.0), t.fr, t.la, t.c"
    "  FROM unnest(questions, stabilities, difficulties, reviews, firsts, lasts, counts) AS t(q, s, d, lr, fr, la, c)"
    "  JOIN mavo.progress p ON p.learner = me AND p.question = t.q"
    "  WHERE t.s >= 0.001 AND t.s <= 1e6 AND t.d BETWEEN 1 AND 10 AND t.fr IS NOT NULL AND t.la IS NOT NULL"
    "  AND t.c BETWEEN 1 AND p.answers AND t.lr >= 1577836800000"
    "  AND to_timestamp(t.lr / 1000.0) <= p.last_at + interval '1 second'"
    "  ON CONFLICT (learner, question) DO UPDATE SET stability = excluded.stability,"
    "  difficulty = excluded.difficulty, last_review = excluded.last_review, first_right = excluded.first_right,"
    "  last_right = excluded.last_right, answers = excluded.answers, updated_at = clock_timestamp();"
    " GET DIAGNOSTICS kept = ROW_COUNT; RETURN kept; END $$",
    "REVOKE ALL ON FUNCTION mavo.caller(), mavo.send_answers(uuid[], bytea[], boolean[], bigint[], smallint[], uuid[]),"
    " mavo.send_tests(uuid[], bigint[], bigint[], smallint[], smallint[], smallint[], smallint[], int[], int[], uuid),"
    " mavo.send_memory(bytea[], float8[], float8[], bigint[], boolean[], boolean[], int[]),"
    " mavo.possible_time(timestamptz, timestamptz) FROM PUBLIC",
    // The limits of a login in this database: how long a statement may run and a transaction
    // stay open, and how many connections it may hold, so that no one login holds the server.
    "CREATE FUNCTION mavo.limit_login(login text, instructor boolean) RETURNS void LANGUAGE plpgsql"
    " SET search_path = pg_catalog, pg_temp AS $$ BEGIN"
    " EXECUTE format('ALTER ROLE %I CONNECTION LIMIT %s', login, CASE WHEN instructor THEN 6 ELSE 4 END);"
    " EXECUTE format('ALTER ROLE %I IN DATABASE %I SET statement_timeout = %L', login, current_database(),"
    "  CASE WHEN instructor THEN '300s' ELSE '30s' END);"
    " EXECUTE format('ALTER ROLE %I IN DATABASE %I SET lock_timeout = %L', login, current_database(), '10s');"
    " EXECUTE format('ALTER ROLE %I IN DATABASE %I SET idle_in_transaction_session_timeout = %L', login,"
    "  current_database(), CASE WHEN instructor THEN '600s' ELSE '60s' END);"
    " END $$",
    "REVOKE ALL ON FUNCTION mavo.limit_login(text, boolean) FROM PUBLIC",
    "SELECT mavo.limit_login(l.login, false) FROM mavo.learners l JOIN pg_roles r ON r.rolname = l.login",
    "SELECT mavo.limit_login(i.login, true) FROM mavo.instructors i JOIN pg_roles r ON r.rolname = i.login",
    // Rights: learners read their own rows and write through the functions alone (no UPDATE,
    // so no LOCK TABLE that would stop everyone); instructors read everything.
    "DO $$ DECLARE lr text; ir text; BEGIN"
    " SELECT learners_role, instructors_role INTO lr, ir FROM mavo.meta;"
    " EXECUTE format('GRANT USAGE ON SCHEMA mavo TO %I, %I', lr, ir);"
    " EXECUTE format('GRANT SELECT ON mavo.learners, mavo.instructors, mavo.answers, mavo.tests, mavo.progress,"
    "  mavo.memory, mavo.meta, mavo.set_aside, mavo.conflicts, mavo.summary TO %I', ir);"
    " EXECUTE format('GRANT SELECT ON mavo.answers, mavo.tests, mavo.progress, mavo.memory, mavo.meta TO %I', lr);"
    " EXECUTE format('GRANT EXECUTE ON FUNCTION mavo.caller(),"
    "  mavo.send_answers(uuid[], bytea[], boolean[], bigint[], smallint[], uuid[]),"
    "  mavo.send_tests(uuid[], bigint[], bigint[], smallint[], smallint[], smallint[], smallint[], int[], int[], uuid),"
    "  mavo.send_memory(bytea[], float8[], float8[], bigint[], boolean[], boolean[], int[]) TO %I', lr);"
    " EXECUTE format('CREATE POLICY own_read ON mavo.answers FOR SELECT TO %I USING (learner = current_user)', lr);"
    " EXECUTE format('CREATE POLICY own_read ON mavo.tests FOR SELECT TO %I USING (learner = current_user)', lr);"
    " EXECUTE format('CREATE POLICY own_read ON mavo.progress FOR SELECT TO %I USING (learner = current_user)', lr);"
    " EXECUTE format('CREATE POLICY own_read ON mavo.memory FOR SELECT TO %I USING (learner = current_user)', lr);"
    " EXECUTE format('CREATE POLICY all_read ON mavo.answers FOR SELECT TO %I USING (true)', ir);"
    " EXECUTE format('CREATE POLICY all_read ON mavo.tests FOR SELECT TO %I USING (true)', ir);"
    " EXECUTE format('CREATE POLICY all_read ON mavo.progress FOR SELECT TO %I USING (true)', ir);"
    " EXECUTE format('CREATE POLICY all_read ON mavo.memory FOR SELECT TO %I USING (true)', ir);"
    " EXECUTE format('CREATE POLICY all_read ON mavo.learners FOR SELECT TO %I USING (true)', ir);"
    " EXECUTE format('CREATE POLICY all_read ON mavo.instructors FOR SELECT TO %I USING (true)', ir);"
    " END $$",
    // The lock of init cannot be taken by anyone else in this database.
    "DO $$ DECLARE f regprocedure; BEGIN"
    " FOR f IN SELECT p.oid::regprocedure FROM pg_proc p WHERE p.pronamespace = 'pg_catalog'::regnamespace"
    "  AND p.proname ~ '^pg_(try_)?advisory_(xact_)?lock' LOOP"
    "  EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);"
    "  EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I', f, current_user); END LOOP; END $$",
    "UPDATE mavo.meta SET version = 2",
};

TSchoolError Run(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return {};
    return School::Classify(query.lastError());
}

} // namespace

int FoundVersion(QSqlDatabase &database, TSchoolError &error)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT to_regclass('mavo.meta') IS NOT NULL")) || !query.next()) {
        error = School::Classify(query.lastError());
        return -1;
    }
    if (!query.value(0).toBool())
        return 0;
    if (!query.exec(QStringLiteral("SELECT max(version) FROM mavo.meta")) || !query.next()) {
        error = School::Classify(query.lastError());
        return -1;
    }
    return query.value(0).toInt();
}

TSchoolError Roles(QSqlDatabase &database, QString &learners, QString &instructors)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT learners_role, instructors_role FROM mavo.meta")))
        return School::Classify(query.lastError());
    if (!query.next() || query.value(0).toString().isEmpty())
        return {TSchoolFailure::NoSchema,
                QStringLiteral("Схема автошколы в этой базе старая: выполните «mavoexam-school init»."), QString()};
    learners = query.value(0).toString();
    instructors = query.value(1).toString();
    return {};
}

TSchoolError Init(QSqlDatabase &database, int target)
{
    QSqlQuery query(database);
    if (TSchoolError error = Run(query, QStringLiteral("BEGIN")))
        return error;
    TSchoolError error;
    // One init at a time, whichever client runs it.
    error = Run(query, QStringLiteral("SELECT pg_advisory_xact_lock(7361902)"));
    int found = error ? -1 : FoundVersion(database, error);
    if (!error && found > Version)
        error = {TSchoolFailure::Refused,
                 QStringLiteral("Схема автошколы в этой базе новее (версия %1), чем знает эта программа (%2).")
                     .arg(found)
                     .arg(Version),
                 QString()};
    if (!error && found == 0) {
        for (const char *statement : CreateV1) {
            if ((error = Run(query, QString::fromUtf8(statement))))
                break;
        }
        found = 1;
    }
    // One step at a time, from the version found.
    if (!error && found == 1 && target >= 2) {
        for (const char *statement : UpgradeTo2) {
            if ((error = Run(query, QString::fromUtf8(statement))))
                break;
        }
        found = 2;
    }
    if (!error)
        error = Run(query, QStringLiteral("COMMIT"));
    if (error)
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
    return error;
}

} // namespace SchoolSchema
