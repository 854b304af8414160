#include "school/SchoolSchema.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace SchoolSchema {

namespace {

// Version 1, from nothing. Roles are the cluster's, not the database's: made when missing.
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

TSchoolError Init(QSqlDatabase &database)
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
    }
    // Later versions upgrade here, one step at a time, from found.
    if (!error)
        error = Run(query, QStringLiteral("COMMIT"));
    if (error)
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
    return error;
}

} // namespace SchoolSchema
