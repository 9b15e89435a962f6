// pla-admin: administration of the planning database.
#include "core/clock.h"
#include "core/errors.h"
#include "server/admin.h"
#include "server/demo_seed.h"
#include "server/migrations.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace pla;
using namespace pla::server;

namespace {

const char* const Usage =
    "pla-admin COMMAND [options] --database URL\n"
    "\n"
    "  migrate                        create or bring the schema up to date\n"
    "  add-operator CODE NAME         [--kind M|F] [--supervisor] [--branch CODE]\n"
    "                                 [--permissions 17x0/1] [--password-stdin]\n"
    "  set-password CODE              [--password-stdin]\n"
    "  grant CODE                     [--permissions 17x0/1] [--screen PLA;PLA00115]...\n"
    "                                 [--supervise KIND]...\n"
    "  create-lookup-role ROLE        PostgreSQL: a login that may only read the lookup\n"
    "                                 tables [--password-stdin]\n"
    "  seed-demo                      [--scale N] [--today YYYY-MM-DD]: demonstration data\n"
    "                                 in an empty database; prints the operators' passwords\n"
    "  backup --to FILE               SQLite: a checked copy taken while the servers go on\n"
    "                                 writing; FILE must not exist (restore: stop the\n"
    "                                 servers and copy it back). PostgreSQL: use pg_dump -Fc\n"
    "\n"
    "  --database URL                 sqlite:FILE or postgresql://user:password@host/db\n"
    "                                 (default sqlite:pla.db)\n"
    "Passwords are read from the terminal without echo, or one line from standard input\n"
    "with --password-stdin; they are never taken from the command line.\n";

struct TArgs {
    QStringList Positional;
    QMultiHash<QString, QString> Options;
    QSet<QString> Flags;
};

TArgs parse(const QStringList& args, const QSet<QString>& flags) {
    TArgs out;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            out.Positional.append(a);
        } else if (flags.contains(a)) {
            out.Flags.insert(a);
        } else if (i + 1 < args.size()) {
            out.Options.insert(a, args[++i]);
        } else {
            throw EPlaError(QStringLiteral("Falta o valor de %1").arg(a));
        }
    }
    return out;
}

QString readPassword(bool fromStdin) {
    std::string line;
    if (fromStdin) {
        std::getline(std::cin, line);
        return QString::fromStdString(line);
    }
    if (!::isatty(STDIN_FILENO)) {
        throw EPlaError(QStringLiteral("Sem terminal para a senha: use --password-stdin"));
    }
    auto ask = [](const char* prompt) {
        std::fputs(prompt, stderr);
        termios old{};
        ::tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::string s;
        std::getline(std::cin, s);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fputs("\n", stderr);
        return s;
    };
    const std::string first = ask("Senha: ");
    if (ask("Repita a senha: ") != first) {
        throw EPlaError(QStringLiteral("As senhas não conferem."));
    }
    return QString::fromStdString(first);
}

int run(const QStringList& all) {
    if (all.isEmpty() || all.contains(QStringLiteral("--help"))) {
        std::fputs(Usage, stdout);
        return all.isEmpty() ? 2 : 0;
    }
    const QString command = all.first();
    const TArgs a =
        parse(all.mid(1), {QStringLiteral("--supervisor"), QStringLiteral("--password-stdin")});
    const TDatabaseUrl url = TDatabaseUrl::Parse(
        a.Options.value(QStringLiteral("--database"), QStringLiteral("sqlite:pla.db")));
    auto positional = [&](int n) {
        if (a.Positional.size() != n) {
            throw EPlaError(QStringLiteral("%1 espera %2 argumentos").arg(command).arg(n));
        }
    };
    if (command == QLatin1String("backup")) {
        // Before any connection of the usual kind, which would create a missing file.
        positional(0);
        const QString to = a.Options.value(QStringLiteral("--to"));
        const TBackupResult r = BackupDatabase(url, to);
        std::printf("backup %s: %lld bytes, %d pages in %d steps, schema version %d, integrity "
                    "checked\n",
                    qPrintable(to), static_cast<long long>(r.Bytes), r.Pages, r.Steps,
                    r.SchemaVersion);
        return 0;
    }
    TDatabase db(url);
    if (command == QLatin1String("migrate")) {
        positional(0);
        std::printf("schema version %d\n", Migrate(db));
        return 0;
    }
    if (SchemaVersion(db) == 0) {
        throw EPlaError(QStringLiteral("Banco sem esquema: rode pla-admin migrate antes"));
    }
    if (command == QLatin1String("add-operator")) {
        positional(2);
        TNewOperator op;
        op.Code = a.Positional[0];
        op.Name = a.Positional[1];
        const QString kind = a.Options.value(QStringLiteral("--kind"), QStringLiteral("F"));
        if (kind.size() != 1) {
            throw EPlaError(QStringLiteral("Tipo de operador deve ser M ou F."));
        }
        op.Kind = kind.at(0).toUpper();
        op.Supervisor = a.Flags.contains(QStringLiteral("--supervisor"));
        op.Branch = a.Options.value(QStringLiteral("--branch"));
        op.Permissions = a.Options.value(QStringLiteral("--permissions"), op.Permissions);
        CheckOperatorFields(op);
        op.Password = readPassword(a.Flags.contains(QStringLiteral("--password-stdin")));
        AddOperator(db, op);
        std::printf("operator %s added\n", qPrintable(op.Code.trimmed().toUpper()));
        return 0;
    }
    if (command == QLatin1String("set-password")) {
        positional(1);
        SetPassword(db, a.Positional[0],
                    readPassword(a.Flags.contains(QStringLiteral("--password-stdin"))));
        std::printf("password of %s changed; its sessions were ended\n",
                    qPrintable(a.Positional[0].trimmed().toUpper()));
        return 0;
    }
    if (command == QLatin1String("grant")) {
        positional(1);
        QList<int> kinds;
        for (const QString& k : a.Options.values(QStringLiteral("--supervise"))) {
            bool ok = false;
            kinds.append(k.toInt(&ok));
            if (!ok) {
                throw EPlaError(QStringLiteral("Tipo de autorização inválido: %1").arg(k));
            }
        }
        Grant(db, a.Positional[0], a.Options.value(QStringLiteral("--permissions")),
              a.Options.values(QStringLiteral("--screen")), kinds);
        std::printf("granted\n");
        return 0;
    }
    if (command == QLatin1String("create-lookup-role")) {
        positional(1);
        CreateLookupRole(db, a.Positional[0],
                         readPassword(a.Flags.contains(QStringLiteral("--password-stdin"))));
        std::printf("role %s may read: %s\n", qPrintable(a.Positional[0]),
                    qPrintable(LookupTables().join(QStringLiteral(", "))));
        return 0;
    }
    if (command == QLatin1String("seed-demo")) {
        positional(0);
        const QString scaleText = a.Options.value(QStringLiteral("--scale"), QStringLiteral("1"));
        bool ok = false;
        const int scale = scaleText.toInt(&ok);
        if (!ok) {
            throw EPlaError(QStringLiteral("Escala inválida: %1").arg(scaleText));
        }
        QDate today = Hoje();
        if (a.Options.contains(QStringLiteral("--today"))) {
            today = LeHoje(a.Options.value(QStringLiteral("--today")));
            if (!today.isValid()) {
                throw EPlaError(QStringLiteral("Data inválida em --today (use AAAA-MM-DD)"));
            }
        }
        const TDemoResult r = SeedDemo(db, today, scale);
        std::printf("demonstration: %d branches, %d services, %d menu days, %d dishes placed\n",
                    r.Branches, r.Services, r.Days, r.Dishes);
        std::printf("\noperators (the passwords are shown only now):\n");
        for (const TDemoOperator& o : r.Operators) {
            std::printf("  %-9s %-13s %s: %s\n", qPrintable(o.Code), qPrintable(o.Password),
                        qPrintable(o.Name), qPrintable(o.Role));
        }
        return 0;
    }
    throw EPlaError(
        QStringLiteral("Comando desconhecido: %1 (veja pla-admin --help)").arg(command));
}

} // namespace

int main(int argc, char** argv) {
    pla::FixaFusoHorario();
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
    } catch (const EPlaError& e) {
        std::fprintf(stderr, "pla-admin: %s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pla-admin: %s\n", e.what());
        return 1;
    }
}
