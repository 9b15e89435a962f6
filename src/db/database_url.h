#pragma once

#include <QString>

namespace pla::db {

enum class TDialect { SQLite, PostgreSQL };

// Where the database is:
//   sqlite:/var/lib/pla/pla.db         (a file; relative paths are relative to the working folder)
//   postgresql://user:password@host:5432/pla
//   postgresql://user@/pla?host=/run/postgresql&port=5433   (a Unix socket folder)
struct TDatabaseUrl {
    TDialect Dialect = TDialect::SQLite;
    QString Path; // SQLite file
    QString Host;
    int Port = 5432;
    QString Database;
    QString User;
    QString Password;

    static TDatabaseUrl Parse(const QString& url); // EPlaError with the reason
    QString Describe() const;                      // for logs: never the password
};

} // namespace pla::db
