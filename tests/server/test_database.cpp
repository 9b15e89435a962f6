#include "core/cbor_codec.h"
#include "core/clock.h"
#include "core/dates.h"
#include "db_fixture.h"
#include "qt_print.h"
#include "server/db_layer.h"
#include "server/migrations.h"
#include "server/password_hash.h"
#include "server/session_service.h"

#include <QScopeGuard>
#include <ctime>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

using namespace pla;
using namespace pla::server;
using pla::test::TEngine;

namespace {

class Database : public ::testing::TestWithParam<TEngine> {
protected:
    void SetUp() override {
        url_ = test::FreshDatabase(GetParam());
        pool_ = std::make_unique<TDatabasePool>(url_);
    }
    TDatabase& db() { return pool_->ForThisThread(); }

    void addBranch(const QString& code) {
        db().Exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, DTPROCESSA) VALUES (?, ?, ?)",
                  {code, "Filial " + code, DataHora(QDate(2026, 12, 7))});
    }
    void addOperator(const QString& code, const QString& password, const QString& active = "S") {
        db().Exec("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, DSSENHA, IDATIVO) "
                  "VALUES (?, ?, ?, ?)",
                  {code, "Operador " + code, HashPassword(password, 1000), active});
    }

    TDatabaseUrl url_;
    std::unique_ptr<TDatabasePool> pool_;
};

TEST_P(Database, MigrationsApplyOnceAndOnlyOnce) {
    EXPECT_EQ(SchemaVersion(db()), 0);
    const int v = Migrate(db());
    EXPECT_EQ(v, SchemaMigrations().back().Version);
    EXPECT_EQ(SchemaVersion(db()), v);
    EXPECT_EQ(Migrate(db()), v) << "a second run finds nothing to do";
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM SCHEMAVERSAO").toInt(),
              static_cast<int>(SchemaMigrations().size()));
}

TEST_P(Database, ConstraintsGuardTheData) {
    Migrate(db());
    addBranch("0001");
    EXPECT_THROW(addBranch("0001"), EDatabaseError) << "primary key";
    EXPECT_THROW(db().Exec("INSERT INTO SERVICO (CDFILIAL, CDSERVFILI, NMSERVICO) VALUES "
                           "('9999', '00001', 'Almoço')"),
                 EDatabaseError)
        << "foreign key";
    EXPECT_THROW(db().Exec("UPDATE FILIAL SET IDCNTRRESC = 'X'"), EDatabaseError) << "flag check";
    EXPECT_THROW(db().Exec("UPDATE FILIAL SET NMFILIAL = ?", {QString(41, QLatin1Char('x'))}),
                 EDatabaseError)
        << "texts are held to their length on both engines";
    db().Exec("UPDATE FILIAL SET NMFILIAL = ?", {QString(40, QChar(0x00E7))});
    EXPECT_THROW(db().Exec("INSERT INTO PARAMGERAL (NRPARAMGERAL) VALUES (2)"), EDatabaseError);
}

TEST_P(Database, MenuTablesKeepTheMenuConsistent) {
    Migrate(db());
    addBranch("0001");
    db().Exec("INSERT INTO SERVICO (CDFILIAL, CDSERVFILI, NMSERVICO, QTCOMESTISEG) "
              "VALUES ('0001', '00001', 'Almoço', 350)");
    EXPECT_EQ(db().Scalar("SELECT QTCOMESTIFER FROM SERVICO").toDouble(), 0.0)
        << "weekday estimates default to zero";
    db().Exec("INSERT INTO TIPOPRAT (CDTIPOPRAT, NMTIPOPRAT) VALUES ('10', 'PRATO PRINCIPAL')");
    db().Exec("INSERT INTO PRATO (CDFILAUXPRAT, CDPRATO, NMPRATO, CDTIPOPRAT) "
              "VALUES ('0001', '0000000001', 'FEIJOADA', '10')");
    const QDateTime day = DataHora(QDate(2026, 12, 7));
    auto addDay = [&](const QString& nr) {
        db().Exec("INSERT INTO CARDADIA (CDFILIAL, NRCARDAPIO, CDSERVFILI, DTCARDAPIO, DTMESCARD, "
                  "QTCOMESTICAR) VALUES ('0001', ?, '00001', ?, ?, 350)",
                  {nr, day, DataHora(QDate(2026, 12, 1))});
    };
    addDay("0000000001");
    EXPECT_THROW(addDay("0000000002"), EDatabaseError) << "one menu per service and day";
    auto addDish = [&](int seq, int ord, const QString& dish, double share) {
        db().Exec("INSERT INTO COMPCARD (CDFILIAL, NRCARDAPIO, NRSEQPRATCAR, NRORDPRATCAR, "
                  "CDFILAUXPRAT, CDPRATO, VRPECONSCARD) VALUES ('0001', '0000000001', ?, ?, "
                  "'0001', ?, ?)",
                  {seq, ord, dish, share});
    };
    addDish(1, 1, "0000000001", 60);
    addDish(1, 2, "0000000001", 40); // two dishes in one position
    EXPECT_THROW(addDish(2, 1, "9999999999", 100), EDatabaseError) << "unknown dish";
    EXPECT_THROW(addDish(3, 1, "0000000001", -1), EDatabaseError) << "negative share";
    EXPECT_THROW(db().Exec("UPDATE COMPCARD SET IDPRATOESPE = 'X'"), EDatabaseError);
    db().Exec("DELETE FROM CARDADIA WHERE NRCARDAPIO = '0000000001'");
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM COMPCARD").toInt(), 0)
        << "a day's dishes go with the day";
}

TEST_P(Database, WallClockDatesComeBackAsStored) {
    Migrate(db());
    addBranch("0001");
    const QDateTime midnight = DataHora(QDate(2018, 11, 4));
    const QDateTime withMs = DataHora(QDate(2026, 12, 31), QTime(23, 59, 58, 125));
    db().Exec("UPDATE FILIAL SET DTPROCESSA = ?", {midnight});
    EXPECT_EQ(TDatabase::FromSql(TFieldType::DateTime, db().Scalar("SELECT DTPROCESSA FROM FILIAL"))
                  .toDateTime(),
              midnight);
    db().Exec("UPDATE FILIAL SET DTPROCESSA = ?", {withMs});
    EXPECT_EQ(TDatabase::FromSql(TFieldType::DateTime, db().Scalar("SELECT DTPROCESSA FROM FILIAL"))
                  .toDateTime(),
              withMs);
    // Comparisons in SQL follow the calendar on both engines.
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM FILIAL WHERE DTPROCESSA > ?",
                          {DataHora(QDate(2026, 12, 31), QTime(23, 59, 58))})
                  .toInt(),
              1);
}

// Stored date texts are read as the wall-clock instants they name, never through the
// machine's time zone; what is no date is refused by name.
TEST(DateTexts, AreReadAsTheInstantsTheyNameAndNonsenseIsRefused) {
    // In a zone whose clocks skip an hour: read as local time first, 02:30 of that day
    // would not exist.
    const QByteArray zone = qgetenv("TZ");
    const auto restore = qScopeGuard([&zone] {
        zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
        ::tzset();
    });
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    const bool skips =
        QDateTime(QDate(2026, 7, 1), QTime(12, 0), Qt::LocalTime).offsetFromUtc() == 7200;
    const auto read = [](const char* text) {
        return TDatabase::FromSql(TFieldType::DateTime, QString::fromLatin1(text)).toDateTime();
    };
    EXPECT_EQ(read("2028-02-29 00:00:00"), DataHora(QDate(2028, 2, 29)));
    EXPECT_EQ(read("2026-03-29 02:30:00"), DataHora(QDate(2026, 3, 29), QTime(2, 30)))
        << "an hour Berlin skips";
    if (!skips) {
        std::cout << "without the zone Europe/Berlin (tzdata) the skipped hour is not tried\n";
    }
    EXPECT_EQ(read("2026-12-31 23:59:58.125"),
              DataHora(QDate(2026, 12, 31), QTime(23, 59, 58, 125)));
    EXPECT_EQ(read("2026-12-31T23:59:58"), DataHora(QDate(2026, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(read(" 2026-01-02 03:04:05 "), DataHora(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(read("2026-01-02T03:04:05.678Z"), DataHora(QDate(2026, 1, 2), QTime(3, 4, 5, 678)));
    EXPECT_EQ(read("2026-01-02 03:04:05.678").timeSpec(), Qt::UTC);
    for (const char* nonsense : {"2027-02-29 00:00:00", "2026-13-01 00:00:00",
                                 "2026-01-01 25:00:00", "2026-01-01 00:00:0x", "ontem"}) {
        EXPECT_THROW(read(nonsense), EDatabaseError) << nonsense;
    }
}

TEST_P(Database, AFailureHalfwayLeavesNothingBehind) {
    Migrate(db());
    try {
        TTransaction tx(db(), true);
        addBranch("0001");
        addBranch("0002");
        addBranch("0001"); // fails
        tx.Commit();
    } catch (const EDatabaseError&) {
    }
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM FILIAL").toInt(), 0);
    {
        TTransaction tx(db(), true);
        addBranch("0003");
        tx.Commit();
    }
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM FILIAL").toInt(), 1);
}

TEST_P(Database, KeptWriteStatementsCountAndSurviveAFailedTransaction) {
    Migrate(db());
    const QString insert = "INSERT INTO TIPOCUSTO (NRTIPOCUSTO, NMTIPOCUSTO) VALUES (?, ?)";
    EXPECT_EQ(db().ExecCount(insert, {1, "Um"}), 1);
    EXPECT_EQ(db().ExecCount(insert, {2, "Dois"}), 1) << "the kept statement again";
    try {
        TTransaction tx(db(), true);
        db().ExecCount(insert, {3, "Três"});
        db().ExecCount(insert, {1, "Repetido"}); // fails
        tx.Commit();
    } catch (const EDatabaseError&) {
    }
    EXPECT_EQ(db().ExecCount(insert, {4, "Quatro"}), 1) << "the statement still runs";
    EXPECT_EQ(
        db().ExecCount("UPDATE TIPOCUSTO SET NMTIPOCUSTO = ? WHERE NRTIPOCUSTO > ?", {"X", 0}), 3);
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM TIPOCUSTO WHERE NRTIPOCUSTO = 3").toInt(), 0)
        << "rolled back with its transaction";
}

// Statements stay prepared on the connection up to a bound; past it (texts with IN
// lists of every length) the rest still run, and the kept ones with them.
TEST_P(Database, PreparedStatementsBeyondTheBoundStillRunAndNullsStayNull) {
    Migrate(db());
    const QString insert = "INSERT INTO TIPOCUSTO (NRTIPOCUSTO, NMTIPOCUSTO) VALUES (?, ?)";
    EXPECT_EQ(db().ExecCount(insert, {1, "Um"}), 1);
    for (int n = 1; n <= 600; ++n) {
        QVariantList ids;
        for (int i = 0; i < n; ++i) {
            ids << i;
        }
        ASSERT_EQ(db().Scalar("SELECT COUNT(*) FROM TIPOCUSTO WHERE NRTIPOCUSTO IN (" +
                                  TDatabase::Placeholders(n) + ")",
                              ids)
                      .toInt(),
                  n > 1 ? 1 : 0);
    }
    EXPECT_EQ(db().ExecCount(insert, {2, "Dois"}), 1) << "the kept write after the bound";
    TTransaction tx(db(), true);
    EXPECT_EQ(db().ExecCount("UPDATE TIPOCUSTO SET NMTIPOCUSTO = ? WHERE NRTIPOCUSTO IN (" +
                                 TDatabase::Placeholders(601) + ")",
                             QVariantList{"X"} + QVariantList(601, 2)),
              1)
        << "an unkept write inside a transaction";
    tx.Commit();
    // A null text, a null date: NULL on both engines, never an empty text.
    EXPECT_EQ(TDatabase::RowsValue({{QString(), QVariant(QDateTime()), QStringLiteral("")}}),
              R"([[null,null,""]])");
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM TIPOCUSTO WHERE CAST(? AS VARCHAR(20)) IS NULL AND "
                          "NRTIPOCUSTO = ?",
                          {QString(), 1})
                  .toInt(),
              1);
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM TIPOCUSTO WHERE CAST(? AS VARCHAR(20)) IS NULL",
                          {QVariant(QDateTime())})
                  .toInt(),
              2);
}

TEST_P(Database, ReadsGiveTheEnginesValuesAndHoldNothingOnceEnded) {
    Migrate(db());
    for (int n = 1; n <= 3; ++n) {
        db().Exec("INSERT INTO TIPOCUSTO (NRTIPOCUSTO, NMTIPOCUSTO) VALUES (?, ?)",
                  {n, QStringLiteral("Custo %1").arg(n)});
    }
    const quint64 before = db().Statements();
    {
        TRows r = db().Select("SELECT 7, 2.5, 'Feijão à grega', CAST(NULL AS VARCHAR(5)), ?, "
                              "'2027-02-28 10:00:00.250'",
                              {QStringLiteral("açaí")});
        ASSERT_EQ(r.ColumnCount(), 6);
        ASSERT_TRUE(r.Next());
        EXPECT_EQ(r.Value(0).toLongLong(), 7);
        EXPECT_EQ(r.Value(1).toDouble(), 2.5);
        EXPECT_EQ(r.Value(2).toString(), "Feijão à grega");
        EXPECT_TRUE(r.IsNull(3));
        EXPECT_TRUE(IsNullValue(r.Field(TFieldType::String, 3)));
        EXPECT_EQ(r.Value(4).toString(), "açaí") << "a bound text comes back as it went";
        EXPECT_EQ(r.Field(TFieldType::Integer, 0).typeId(), QMetaType::LongLong);
        EXPECT_EQ(r.Field(TFieldType::Float, 0).typeId(), QMetaType::Double);
        EXPECT_EQ(r.Field(TFieldType::Float, 0).toDouble(), 7.0);
        EXPECT_EQ(r.Field(TFieldType::DateTime, 5).toDateTime(),
                  DataHora(QDate(2027, 2, 28), QTime(10, 0, 0, 250)));
        EXPECT_FALSE(r.Next());
        EXPECT_FALSE(r.Next()) << "an ended read stays ended";
    }
    EXPECT_EQ(db().Statements(), before + 1);

    // The same statement read again inside its own read: each reader has its rows
    // (SQLite; a PostgreSQL connection streams one result at a time).
    const QString codes = "SELECT NRTIPOCUSTO FROM TIPOCUSTO ORDER BY NRTIPOCUSTO";
    if (GetParam() == TEngine::SQLite) {
        QList<qlonglong> outer;
        TRows r = db().Select(codes);
        while (r.Next()) {
            outer << r.Value(0).toLongLong();
            TRows inner = db().Select(codes);
            int count = 0;
            while (inner.Next()) {
                ++count;
            }
            EXPECT_EQ(count, 3);
        }
        EXPECT_EQ(outer, (QList<qlonglong>{1, 2, 3}));
    }

    // A read left after its first row keeps no snapshot once it ends: another
    // connection's insert is seen by the next read.
    {
        TRows first = db().Select(codes);
        ASSERT_TRUE(first.Next());
    }
    TDatabase other(url_);
    other.Exec("INSERT INTO TIPOCUSTO (NRTIPOCUSTO, NMTIPOCUSTO) VALUES (4, 'Quatro')");
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM TIPOCUSTO").toInt(), 4);
    EXPECT_EQ(db().Scalar("SELECT MAX(NRTIPOCUSTO) FROM TIPOCUSTO").toInt(), 4);
}

TEST_P(Database, AFailedReadIsRefusedAndItsStatementReadsAgain) {
    Migrate(db());
    EXPECT_THROW(db().Select("SELECT NOSUCHCOLUMN FROM TIPOCUSTO"), EDatabaseError);
    EXPECT_THROW(db().Select("SELECT NRTIPOCUSTO FROM TIPOCUSTO WHERE NRTIPOCUSTO = ?"),
                 EDatabaseError)
        << "a value missing";
    if (GetParam() == TEngine::SQLite) {
        // A text of two statements, or of none, is refused rather than run in part.
        EXPECT_THROW(db().ExecCount("DELETE FROM TIPOCUSTO; DELETE FROM SERVICO"), EDatabaseError);
        EXPECT_THROW(db().ExecCount(" -- nada"), EDatabaseError);
        EXPECT_EQ(db().ExecCount("DELETE FROM TIPOCUSTO;  "), 0) << "one statement and its end";
        // Refused while stepping, not while preparing.
        const QString json = "SELECT json(?)";
        TRows bad = db().Select(json, {QStringLiteral("{nope")});
        EXPECT_THROW(bad.Next(), EDatabaseError);
        TRows good = db().Select(json, {QStringLiteral("[1]")});
        ASSERT_TRUE(good.Next());
        EXPECT_EQ(good.Value(0).toString(), "[1]");
    }
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM TIPOCUSTO WHERE NRTIPOCUSTO = ?", {1}).toInt(), 0);
}

// A packet written straight from the rows into bytes is, byte for byte, the packet read
// as values and encoded, whatever the engine holds; and it refuses what that refuses.
TEST_P(Database, PacketsWrittenStraightFromTheRowsAreTheCodecsBytes) {
    Migrate(db());
    addBranch("0001");
    addBranch("0002");
    const auto same = [this](const TPacketQuery& query) {
        const TDataPacket values = QueryPacket(db(), query);
        const TEncodedPacket written = EncodedQueryPacket(db(), query);
        EXPECT_EQ(written.Rows, values.RowCount());
        EXPECT_EQ(written.Bytes.toHex().toStdString(), EncodePacket(values).toHex().toStdString())
            << query.Sql.toStdString();
    };
    same({{{"N", TFieldType::Integer, 0, false},
           {"F", TFieldType::Float, 0, false},
           {"D", TFieldType::Float, 0, false},
           {"NULO", TFieldType::String, 5, false},
           {"ASCII", TFieldType::String, 3, false},
           {"ACENTOS", TFieldType::String, 20, false},
           {"DATA", TFieldType::DateTime, 0, false},
           {"MILIS", TFieldType::DateTime, 0, false},
           {"ISO", TFieldType::DateTime, 0, false},
           {"ESPACO", TFieldType::DateTime, 0, false},
           {"FIXO", TFieldType::FixedString, 4, false},
           {"TEXTO", TFieldType::Integer, 0, false},
           {"LOGICO", TFieldType::Boolean, 0, false},
           {"DATANULA", TFieldType::DateTime, 0, false}},
          "SELECT 7, 7, 2.5, CAST(NULL AS VARCHAR(5)), 'abc', ?, '2027-02-28 10:00:00', "
          "'2029-02-28 10:00:00.250', '2028-02-29T23:59:59', ' 2027-02-28 10:00:00', 'ab', "
          "'12', 'S', CAST(NULL AS VARCHAR(5))",
          {QStringLiteral("Feijão à grega")}});
    same({{{"CDFILIAL", TFieldType::String, 4, true},
           {"NMFILIAL", TFieldType::String, 40, false},
           {"DTPROCESSA", TFieldType::DateTime, 0, false}},
          "SELECT CDFILIAL, NMFILIAL, DTPROCESSA FROM FILIAL ORDER BY CDFILIAL",
          {}});
    same({{{"CDFILIAL", TFieldType::String, 4, true}},
          "SELECT CDFILIAL FROM FILIAL WHERE 1 = 0",
          {}});

    EXPECT_THROW(
        EncodedQueryPacket(db(), {{{"ASCII", TFieldType::String, 2, false}}, "SELECT 'abc'", {}}),
        EDataSetError)
        << "a text longer than its field";
    EXPECT_THROW(
        EncodedQueryPacket(
            db(), {{{"DATA", TFieldType::DateTime, 0, false}}, "SELECT '2027-02-30 00:00:00'", {}}),
        EDatabaseError)
        << "a date that does not exist";
    EXPECT_THROW(
        EncodedQueryPacket(db(), {{{"A", TFieldType::String, 2, false}}, "SELECT 'a', 'b'", {}}),
        EProgramError)
        << "columns for fields";
}

TEST_P(Database, ConcurrentWritersFromSeveralThreads) {
    Migrate(db());
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            try {
                for (int i = 0; i < 10; ++i) {
                    TDatabase& mine = pool_->ForThisThread();
                    TTransaction tx(mine, true);
                    mine.Exec("INSERT INTO TIPOCUSTO (NRTIPOCUSTO, NMTIPOCUSTO) VALUES (?, ?)",
                              {t * 100 + i, QStringLiteral("Tipo %1").arg(t * 100 + i)});
                    tx.Commit();
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
            pool_->CloseThisThread();
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM TIPOCUSTO").toInt(), 80);
}

TEST_P(Database, SignInChecksPasswordsAndSessionsLiveInTheDatabase) {
    Migrate(db());
    addOperator("ANA", "s3nha forte");
    addOperator("INATIVO", "qualquer", "N");
    TSessionService sessions(*pool_);
    EXPECT_THROW(sessions.Open("ANA", "errada"), EPlaError);
    EXPECT_THROW(sessions.Open("NINGUEM", "s3nha forte"), EPlaError);
    EXPECT_THROW(sessions.Open("INATIVO", "qualquer"), EPlaError);
    try {
        sessions.Open("ana", "errada");
    } catch (const EPlaError& e) {
        EXPECT_EQ(e.message(), "Operador ou senha inválidos.") << "no hint of which was wrong";
    }
    const TSession s = sessions.Open(" ana ", "s3nha forte");
    EXPECT_EQ(s.Operador, "ANA");
    EXPECT_GT(s.Expira, Instante());
    EXPECT_EQ(sessions.Authenticate(s.Token), std::optional<QString>("ANA"));
    EXPECT_EQ(db().Scalar("SELECT COUNT(*) FROM SESSAO WHERE DSTOKEN = ?", {s.Token}).toInt(), 0)
        << "the token itself is never stored";

    // Another server over the same database honours the same session.
    TDatabasePool otherPool(url_);
    TSessionService other(otherPool);
    EXPECT_EQ(other.Authenticate(s.Token), std::optional<QString>("ANA"));
    EXPECT_FALSE(other.Authenticate(s.Token + "x"));
    EXPECT_FALSE(other.Authenticate(QString()));

    other.SignOut(s.Token);
    EXPECT_FALSE(sessions.Authenticate(s.Token));

    // An expired session is refused, and a deactivated operator loses his sessions.
    TSessionService brief(*pool_, 0);
    const TSession gone = brief.Open("ANA", "s3nha forte");
    EXPECT_FALSE(brief.Authenticate(gone.Token));
    EXPECT_GE(brief.PurgeExpired(), 1);
    const TSession live = sessions.Open("ANA", "s3nha forte");
    db().Exec("UPDATE OPERADOR SET IDATIVO = 'N' WHERE CDOPERADOR = 'ANA'");
    EXPECT_FALSE(sessions.Authenticate(live.Token));
}

INSTANTIATE_TEST_SUITE_P(Engines, Database, ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return test::EngineName(info.param); });

TEST(PasswordHash, SaltedSlowAndConstantTime) {
    const QString a = HashPassword("segredo", 1000);
    const QString b = HashPassword("segredo", 1000);
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$1000$"));
    EXPECT_TRUE(VerifyPassword("segredo", a));
    EXPECT_FALSE(VerifyPassword("Segredo", a));
    EXPECT_FALSE(VerifyPassword("segredo", "segredo"));
    EXPECT_FALSE(VerifyPassword("segredo", "pbkdf2-sha256$10$AAAA$AAAA"));
    EXPECT_FALSE(VerifyPassword("segredo", "md5$1$x$y"));
    EXPECT_TRUE(HashPassword("x").startsWith("pbkdf2-sha256$600000$"));
    EXPECT_THROW(HashPassword("x", 10), EProgramError);
    EXPECT_NE(NewSessionToken(), NewSessionToken());
    EXPECT_EQ(TokenDigest("abc").size(), 64);
}

TEST(DatabaseUrl, ParsesBothEngines) {
    const TDatabaseUrl s = TDatabaseUrl::Parse("sqlite:/var/lib/pla/pla.db");
    EXPECT_EQ(s.Dialect, TDialect::SQLite);
    EXPECT_EQ(s.Path, "/var/lib/pla/pla.db");
    const TDatabaseUrl p = TDatabaseUrl::Parse("postgresql://pla:s%40nha@db.local:5433/planeja");
    EXPECT_EQ(p.Dialect, TDialect::PostgreSQL);
    EXPECT_EQ(p.Host, "db.local");
    EXPECT_EQ(p.Port, 5433);
    EXPECT_EQ(p.User, "pla");
    EXPECT_EQ(p.Password, "s@nha");
    EXPECT_EQ(p.Database, "planeja");
    EXPECT_FALSE(p.Describe().contains("s@nha"));
    const TDatabaseUrl sock =
        TDatabaseUrl::Parse("postgresql://pla@/planeja?host=/run/postgresql&port=5434");
    EXPECT_EQ(sock.Host, "/run/postgresql");
    EXPECT_EQ(sock.Port, 5434);
    EXPECT_THROW(TDatabaseUrl::Parse("mysql://x/y"), EPlaError);
    EXPECT_THROW(TDatabaseUrl::Parse("postgresql://host/"), EPlaError);
    EXPECT_THROW(TDatabaseUrl::Parse("sqlite:"), EPlaError);
}

} // namespace
